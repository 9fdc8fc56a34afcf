import { Button } from "antd";
import { useMemo, useState } from "react";
import type { SyncData } from "../model/entities";
import { LifecycleEmpty, LifecycleRowItem } from "./LifecycleRowItem";
import { archiveCounts, archiveTabs, createArchivedItems, type ArchiveTab, type LifecycleRow } from "./lifecycleRows";

interface ArchivedItemsPanelProps {
  data: SyncData;
  onRestore: (row: LifecycleRow) => void;
}

/** Lists, plan groups, plans and events set aside as abandoned, paused or completed. */
export function ArchivedItemsPanel({ data, onRestore }: ArchivedItemsPanelProps) {
  const [tab, setTab] = useState<ArchiveTab>(archiveTabs[0]);
  const rows = useMemo(() => createArchivedItems(data, tab.id), [data, tab.id]);
  const counts = archiveCounts(rows);
  const now = Date.now();

  return (
    <section className="settings-section" aria-label="已归档">
      <header className="settings-section-head">
        <h3>已归档</h3>
        <p>管理不同状态下的清单、计划和事件</p>
      </header>
      <nav className="archive-tabs" aria-label="归档状态">
        {archiveTabs.map((candidate) => (
          <button
            key={candidate.id}
            type="button"
            className={`archive-tab${candidate.id === tab.id ? " is-active" : ""}`}
            aria-pressed={candidate.id === tab.id}
            onClick={() => setTab(candidate)}
          >
            {candidate.label}
          </button>
        ))}
      </nav>
      <div className="archive-summary">
        <div>
          <div className="archive-summary-title">{tab.label}</div>
          <div className="archive-summary-hint">按状态集中管理清单、计划和事件</div>
        </div>
        <dl className="archive-summary-counts">
          <div>
            <dt>清单</dt>
            <dd>{counts.lists}</dd>
          </div>
          <div>
            <dt>计划</dt>
            <dd>{counts.plans}</dd>
          </div>
          <div>
            <dt>事件</dt>
            <dd>{counts.events}</dd>
          </div>
        </dl>
      </div>
      {rows.length === 0 ? (
        <LifecycleEmpty title={`暂无${tab.label}项目`} hint="目标清单、计划和事件会在这里按状态归档" />
      ) : (
        <ul className="lifecycle-list">
          {rows.map((row) => (
            <LifecycleRowItem key={row.key} row={row} now={now}>
              <Button size="small" onClick={() => onRestore(row)}>
                {tab.restoreLabel}
              </Button>
            </LifecycleRowItem>
          ))}
        </ul>
      )}
    </section>
  );
}
