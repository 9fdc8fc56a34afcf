import type { ReactNode } from "react";

interface PageHeaderProps {
  title: string;
  subtitle?: string;
  actions?: ReactNode;
  /** "framed" stands alone at the top of a page; "embedded" sits inside a content card. */
  variant?: "framed" | "embedded";
}

/** A page's title row: the title, an optional subtitle and actions on the right. */
export function PageHeader({ title, subtitle, actions, variant = "framed" }: PageHeaderProps) {
  return (
    <header className={`page-header is-${variant}`}>
      <div className="page-header-text">
        <h1 className="page-header-title">{title}</h1>
        {subtitle && <p className="page-header-subtitle">{subtitle}</p>}
      </div>
      {actions && <div className="page-header-actions">{actions}</div>}
    </header>
  );
}
