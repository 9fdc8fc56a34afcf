import type { ReactNode } from "react";
import { EventIcon } from "../kit/EventIcon";
import { FALLBACK_ROW_ICON, formatLifecycleTime, type LifecycleRow } from "./lifecycleRows";

/** One row of the archive or the trash: icon, name and subtitle, what it is and when, and its buttons. */
export function LifecycleRowItem({ row, now, children }: { row: LifecycleRow; now: number; children: ReactNode }) {
  return (
    <li className="lifecycle-row" aria-label={row.name || row.typeLabel}>
      <span className="lifecycle-row-icon">
        <EventIcon icon={row.icon} size={22} fallback={FALLBACK_ROW_ICON} />
      </span>
      <div className="lifecycle-row-main">
        <div className="lifecycle-row-name">{row.name || `未命名${row.typeLabel}`}</div>
        <div className="lifecycle-row-meta">
          <span>{row.subtitle}</span>
          {/* A todo or an event is its own subtitle; saying it twice reads as a mistake. */}
          {row.typeLabel !== row.subtitle ? (
            <>
              <span className="lifecycle-row-dot">·</span>
              <span>{row.typeLabel}</span>
            </>
          ) : null}
          {row.parentName ? (
            <>
              <span className="lifecycle-row-dot">·</span>
              <span className="lifecycle-row-parent">{row.parentName}</span>
            </>
          ) : null}
          <span className="lifecycle-row-dot">·</span>
          <span>{row.updatedAt > 0 ? formatLifecycleTime(row.updatedAt, now) : ""}</span>
        </div>
      </div>
      <div className="lifecycle-row-actions">{children}</div>
    </li>
  );
}

/** The empty state of a lifecycle page: what is missing and where such items come from. */
export function LifecycleEmpty({ title, hint }: { title: string; hint: string }) {
  return (
    <div className="lifecycle-empty">
      <p className="lifecycle-empty-title">{title}</p>
      <p className="lifecycle-empty-hint">{hint}</p>
    </div>
  );
}
