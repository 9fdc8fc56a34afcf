import { mdiCogOutline, mdiTimerOutline } from "@mdi/js";
import { Button, Modal, Radio, Select } from "antd";
import { useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import type { FocusItem } from "../model/entities";
import type { PropertyDefinition } from "../model/properties";
import { now as clockNow } from "../schedule/clock";
import { dayLabel, entryTimeLabel, formatInterval, formatTime, groupTimeline, withTimelineProperty, type TimelineEntry } from "./timeline";

export interface EventTimelinePanelProps {
  event: FocusItem;
  entries: TimelineEntry[];
  properties: PropertyDefinition[];
  detailed: boolean;
  chosenPropertyId: string | null;
  onModeChange: (detailed: boolean) => void;
  onOpenRecord: (recordId: string) => void;
}

/** One entry's card: title, kind, time, and the lines the mode shows. */
export function TimelineRecordCard({ entry, detailed, gap }: { entry: TimelineEntry; detailed: boolean; gap: number | null }) {
  return (
    <div className="timeline-card">
      <div className="timeline-card-head">
        <span className="timeline-card-title">{entry.title}</span>
        <span className={`timeline-chip is-${entry.kind}`}>{entry.kind === "record" ? "事件记录" : "专注记录"}</span>
      </div>
      <div className="timeline-card-meta">
        <span>{entryTimeLabel(entry)}</span>
        {entry.durationLabel && <span>{entry.durationLabel}</span>}
        {entry.mood && <span>{entry.mood}</span>}
      </div>
      {entry.attributes.map((attribute) => (
        <div key={attribute.label} className="timeline-card-line">
          {attribute.label}: {attribute.value}
        </div>
      ))}
      {detailed && entry.note && <div className="timeline-card-line is-note">{entry.note}</div>}
      {detailed && gap !== null && <div className="timeline-card-gap">间隔 {formatInterval(gap)}</div>}
    </div>
  );
}

/** The mixed timeline of records and focus sessions, grouped by day. */
export function EventTimelinePanel({ event, entries, properties, detailed, chosenPropertyId, onModeChange, onOpenRecord }: EventTimelinePanelProps) {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const groups = groupTimeline(entries);
  const now = clockNow();
  return (
    <div className="event-timeline">
      <div className="event-timeline-toolbar">
        {entries.length > 0 && (
          <span className="timeline-now">
            <span className="timeline-now-dot" />
            现在 · 距上次 {formatInterval(now - entries[0].at)}
          </span>
        )}
        <button type="button" className="circle-button" title="时间线显示设置" aria-label="时间线显示设置" onClick={() => setSettingsOpen(true)}>
          <SvgIcon path={mdiCogOutline} size={18} />
        </button>
      </div>
      {entries.length === 0 ? (
        <div className="empty-state">
          <p className="empty-state-title">暂无记录</p>
          <p className="empty-state-text">完成专注或记录事件后，这里将显示时间轴</p>
        </div>
      ) : (
        <ol className="timeline">
          {groups.map((group) => (
            <li key={`${group.date}-${group.entries[0].id}`} className="timeline-group">
              <div className="timeline-group-head">
                <span>{dayLabel(group.date, now)}</span>
                <span className="timeline-group-count">{group.entries.length} 条记录</span>
              </div>
              <ol>
                {group.entries.map((entry, index) => (
                  <li key={entry.id} className="timeline-entry">
                    <span className="timeline-time">{formatTime(entry.at)}</span>
                    <span className="timeline-node">
                      {entry.kind === "focus" ? <SvgIcon path={mdiTimerOutline} size={16} /> : <EventIcon icon={entry.icon ?? ""} size={16} />}
                    </span>
                    {entry.recordId ? (
                      <button type="button" className="timeline-card-button" onClick={() => onOpenRecord(entry.recordId!)}>
                        <TimelineRecordCard entry={entry} detailed={detailed} gap={group.gaps[index]} />
                      </button>
                    ) : (
                      <TimelineRecordCard entry={entry} detailed={detailed} gap={group.gaps[index]} />
                    )}
                  </li>
                ))}
              </ol>
            </li>
          ))}
          <li className="timeline-end">已加载全部记录</li>
        </ol>
      )}
      {settingsOpen && (
        <TimelineDisplaySettingsDialog
          event={event}
          properties={properties}
          detailed={detailed}
          chosenPropertyId={chosenPropertyId}
          onClose={() => setSettingsOpen(false)}
          onConfirm={onModeChange}
        />
      )}
    </div>
  );
}

interface SettingsProps {
  event: FocusItem;
  properties: PropertyDefinition[];
  detailed: boolean;
  chosenPropertyId: string | null;
  onClose: () => void;
  onConfirm: (detailed: boolean) => void;
}

const NONE = "";

/** Compact or detailed, and which property the compact timeline shows. */
export function TimelineDisplaySettingsDialog({ event, properties, detailed, chosenPropertyId, onClose, onConfirm }: SettingsProps) {
  const { actions } = useAppState();
  const [mode, setMode] = useState(detailed ? "detailed" : "compact");
  const [chosen, setChosen] = useState(chosenPropertyId ?? NONE);
  const confirm = () => {
    const propertyId = mode === "detailed" ? null : chosen || null;
    if (propertyId !== chosenPropertyId) void actions.updateFocusItem({ ...event, extra_info: withTimelineProperty(event, propertyId) });
    onConfirm(mode === "detailed");
    onClose();
  };
  return (
    <Modal open title="时间线显示设置" onCancel={onClose} footer={<Button type="primary" onClick={confirm}>确认</Button>} width={420} centered>
      <div className="timeline-settings">
        <div className="field-label">显示模式</div>
        <Radio.Group value={mode} onChange={(change) => setMode(change.target.value)} className="timeline-settings-modes">
          <Radio value="compact">
            简洁<span className="timeline-settings-hint">仅展示必要内容和指定属性</span>
          </Radio>
          <Radio value="detailed">
            详细<span className="timeline-settings-hint">展示记录中的全部属性</span>
          </Radio>
        </Radio.Group>
        {mode === "compact" && (
          <label className="field">
            <span className="field-label">展示属性</span>
            <Select
              value={chosen}
              onChange={setChosen}
              options={[{ value: NONE, label: "不展示指定属性" }, ...properties.map((property) => ({ value: property.id, label: property.name || "未命名属性" }))]}
            />
          </label>
        )}
      </div>
    </Modal>
  );
}
