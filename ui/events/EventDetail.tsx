import { mdiClose, mdiDotsHorizontal, mdiPlus } from "@mdi/js";
import { Dropdown, Tabs } from "antd";
import { useMemo, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { eventProperties } from "../model/properties";
import { SESSION_FALLBACK_ID, type EventCardItem } from "./eventCards";
import { EventCalendarPanel } from "./EventCalendarPanel";
import { EventTimelinePanel } from "./EventTimelinePanel";
import { buildMixedTimeline, timelinePropertyId } from "./timeline";

export interface EventDetailProps {
  item: EventCardItem;
  onClose: () => void;
  onAddRecord: () => void;
}

function confirmText(text: string): boolean {
  return typeof window.confirm === "function" ? window.confirm(text) : false;
}

/** The selected event: header with its menu, and the timeline, calendar and statistics tabs. */
export function EventDetail({ item, onClose, onAddRecord }: EventDetailProps) {
  const { actions } = useAppState();
  const { event } = item;
  const name = typeof event.name === "string" && event.name !== "" ? event.name : "未命名事件";
  const [tab, setTab] = useState("timeline");
  const [detailed, setDetailed] = useState(false);
  const records = useMemo(() => item.records.filter((record) => record.id !== SESSION_FALLBACK_ID), [item.records]);
  const properties = useMemo(() => eventProperties(event), [event]);
  const chosen = timelinePropertyId(event);
  const entries = useMemo(
    () => buildMixedTimeline(event, records, item.sessions, properties, detailed, chosen),
    [event, records, item.sessions, properties, detailed, chosen],
  );
  const calendarEntries = useMemo(
    () => buildMixedTimeline(event, records, item.sessions, properties, true, null),
    [event, records, item.sessions, properties],
  );
  const focusEnabled = event.enable_focus === true;

  const menu = {
    items: [
      { key: "edit", label: "编辑" },
      { key: "archive", label: "归档" },
      { key: "delete", label: "删除", danger: true },
    ],
    onClick: ({ key }: { key: string }) => {
      if (key === "edit") actions.openEventModal(event.id);
      else if (key === "archive" && confirmText(`确定归档事件「${name}」吗？`)) {
        void actions.updateFocusItem({ ...event, status: "archived" });
        onClose();
      } else if (key === "delete" && confirmText(`确定删除事件「${name}」吗？`)) {
        void actions.deleteFocusItem(event);
        onClose();
      }
    },
  };

  const statsSlot = (text: string) => (
    <div className="empty-state">
      <p className="empty-state-title">{text}即将开放</p>
      <p className="empty-state-text">记录都已保存，统计开放后会自动汇总。</p>
    </div>
  );

  return (
    <div className="event-detail">
      <header className="event-detail-head">
        <span className="event-detail-icon">
          <EventIcon icon={typeof event.icon === "string" ? event.icon : ""} size={26} />
        </span>
        <div className="event-detail-title">
          <h3>{name}</h3>
          <p>
            {records.length} 次记录{focusEnabled ? ` · ${item.sessions.length} 次专注` : ""}
          </p>
        </div>
        <Dropdown menu={menu} trigger={["click"]} placement="bottomRight">
          <button type="button" className="circle-button" aria-label="更多" title="更多">
            <SvgIcon path={mdiDotsHorizontal} size={18} />
          </button>
        </Dropdown>
        <button type="button" className="circle-button" aria-label="关闭详情" title="关闭" onClick={onClose}>
          <SvgIcon path={mdiClose} size={18} />
        </button>
      </header>
      <Tabs
        className="event-detail-tabs"
        activeKey={tab}
        onChange={setTab}
        items={[
          {
            key: "timeline",
            label: "时间线",
            children: (
              <EventTimelinePanel
                event={event}
                entries={entries}
                properties={properties}
                detailed={detailed}
                chosenPropertyId={chosen}
                onModeChange={setDetailed}
                onOpenRecord={(recordId) => actions.openRecordModal(event.id, null, recordId)}
              />
            ),
          },
          { key: "calendar", label: "日历", children: <EventCalendarPanel entries={calendarEntries} hasRecords={records.length > 0} /> },
          { key: "stats", label: "事件统计", children: statsSlot("事件统计") },
          ...(focusEnabled ? [{ key: "focus", label: "专注统计", children: statsSlot("专注统计") }] : []),
        ]}
      />
      {tab === "timeline" && (
        <button type="button" className="event-add-button is-detail" aria-label="添加事件记录" title="添加事件记录" onClick={onAddRecord}>
          <SvgIcon path={mdiPlus} size={24} />
        </button>
      )}
    </div>
  );
}
