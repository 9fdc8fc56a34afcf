import { mdiBellOutline } from "@mdi/js";
import type { ReactNode } from "react";
import { SvgIcon } from "../kit/SvgIcon";

interface DesktopLayoutProps {
  nav: ReactNode;
  search: ReactNode;
  account: ReactNode;
  /** Buttons shown at the right of the top bar for the current page (a todo list's view modes). */
  toolbar?: ReactNode;
  children: ReactNode;
}

/**
 * The window's frame: a top bar that moves the window, the navigation rail and the main panel.
 * The shell and its bar are drag regions; the rail and the panel are cut out of them.
 */
export function DesktopLayout({ nav, search, account, toolbar, children }: DesktopLayoutProps) {
  return (
    <div className="desktop-layout" data-window-drag-region="true">
      <header className="desktop-topbar" data-window-drag-region="true">
        <div className="window-dots" aria-hidden="true">
          <span className="window-dot is-red" />
          <span className="window-dot is-yellow" />
          <span className="window-dot is-green" />
        </div>
        <div className="desktop-topbar-search">{search}</div>
        <div className="desktop-topbar-actions">
          {toolbar}
          <button type="button" className="topbar-icon-button" title="通知">
            <SvgIcon path={mdiBellOutline} size={20} />
          </button>
          {account}
        </div>
      </header>
      <div className="desktop-body">
        {nav}
        <main className="main-panel" data-window-drag-region="false">
          {children}
        </main>
      </div>
    </div>
  );
}
