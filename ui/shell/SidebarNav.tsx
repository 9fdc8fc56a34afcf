import { mdiCogOutline, mdiSync } from "@mdi/js";
import { useRef, useState } from "react";
import type { FocusNavState } from "../focus/focusNavContext";
import { navItems, navItemTitle, NAV_ICON_SIZE, RUNNING_FOCUS_ICON } from "./navItems";
import type { NavId } from "./routes";
import { SvgIcon } from "../kit/SvgIcon";

interface SidebarNavProps {
  active: NavId;
  focusState: FocusNavState;
  onNavigate: (id: NavId) => void;
  /** Reloads the user's data from the service. */
  onSync: () => Promise<unknown>;
  onOpenSettings: () => void;
}

function MaskIcon({ src, size }: { src: string; size: number }) {
  const mask = `url("${src}") center / contain no-repeat`;
  return (
    <span
      className="nav-icon"
      aria-hidden="true"
      data-src={src}
      style={{ width: size, height: size, WebkitMask: mask, mask }}
    />
  );
}

/** The navigation rail: one button per page, then the sync and settings buttons at the bottom. */
export function SidebarNav({ active, focusState, onNavigate, onSync, onOpenSettings }: SidebarNavProps) {
  const [syncing, setSyncing] = useState(false);
  // The ref answers at once; state alone would let a fast double click through before re-render.
  const syncRunning = useRef(false);

  const sync = async () => {
    if (syncRunning.current) return;
    syncRunning.current = true;
    setSyncing(true);
    try {
      await onSync();
    } catch {
      // The store reports sync failures itself.
    } finally {
      syncRunning.current = false;
      setSyncing(false);
    }
  };

  return (
    <nav className="sidebar-nav" aria-label="主导航" data-window-drag-region="false">
      {navItems.map((item) => {
        const isActive = item.id === active;
        const timerShown = item.id === "focus" && focusState !== "idle";
        const icon = timerShown ? RUNNING_FOCUS_ICON : isActive ? item.activeIcon : item.icon;
        return (
          <button
            key={item.id}
            type="button"
            className={`sidebar-nav-item${isActive ? " is-active" : ""}${timerShown ? " is-timing" : ""}`}
            title={navItemTitle(item, focusState)}
            aria-current={isActive ? "page" : undefined}
            onClick={() => onNavigate(item.id)}
          >
            <MaskIcon src={icon} size={timerShown ? NAV_ICON_SIZE + 1 : NAV_ICON_SIZE} />
            <span className="sidebar-nav-label">{item.label}</span>
          </button>
        );
      })}
      <div className="sidebar-nav-spacer" />
      <button
        type="button"
        className={`sidebar-nav-tool${syncing ? " is-syncing" : ""}`}
        title="同步数据"
        aria-busy={syncing}
        onClick={() => void sync()}
      >
        <SvgIcon path={mdiSync} size={22} className="sidebar-nav-sync-icon" />
      </button>
      <button type="button" className="sidebar-nav-tool" title="设置" onClick={onOpenSettings}>
        <SvgIcon path={mdiCogOutline} size={22} />
      </button>
    </nav>
  );
}
