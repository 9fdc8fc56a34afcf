import { mdiPlus } from "@mdi/js";
import { Drawer, Dropdown, type MenuProps } from "antd";
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { useAppState } from "../data/AppStateProvider";
import { loadUiPrefs, saveUiPrefs } from "../data/uiPrefs";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import type { FocusItem, TaskList } from "../model/entities";
import { taskListType } from "../model/listContents";
import { isGone } from "../model/status";
import { now as clockNow } from "../schedule/clock";
import { clampGridWidth, SPLIT_BREAKPOINT } from "./cardOrder";
import { createEventCardItems, type EventCardItem } from "./eventCards";
import { EventCardGrid } from "./EventCardGrid";
import { EventDetail } from "./EventDetail";
import { useEventAction } from "./useEventAction";
import "./events.css";

export interface EventContentProps {
  list: TaskList;
  events: FocusItem[];
  /** Records of the list's events that started in the last seven days. */
  weekRecordCount: number;
  /** The list's countdown and health cards, shown before its events. */
  leadingCards?: ReactNode;
}

function useWidth<T extends HTMLElement>(): [React.RefObject<T | null>, number] {
  const ref = useRef<T | null>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, width];
}

function confirmText(text: string): boolean {
  return typeof window.confirm === "function" ? window.confirm(text) : false;
}

/** A normal list: its cards, and the selected card's detail beside them or in a drawer. */
export function EventContent({ list, events, weekRecordCount, leadingCards }: EventContentProps) {
  const { state, actions } = useAppState();
  const { data } = state;
  const runAction = useEventAction();
  const [areaRef, areaWidth] = useWidth<HTMLDivElement>();
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [storedWidth, setStoredWidth] = useState<number | undefined>(() => {
    const stored = loadUiPrefs().eventCardsWidth;
    return typeof stored === "number" ? stored : undefined;
  });
  const [resizing, setResizing] = useState(false);
  const now = clockNow();

  // Selection is the page's own: another list starts with none.
  useEffect(() => setSelectedId(null), [list.id]);

  const items = useMemo(
    () => createEventCardItems(events, data.event_records, data.focus_sessions, clockNow()),
    [events, data.event_records, data.focus_sessions],
  );
  const selected = items.find((item) => item.event.id === selectedId) ?? null;
  const split = areaWidth >= SPLIT_BREAKPOINT;
  const gridWidth = clampGridWidth(storedWidth, areaWidth);
  const otherLists = data.task_lists.filter(
    (candidate) => candidate && candidate.id !== list.id && !isGone(candidate) && taskListType(candidate) !== "TODO" && taskListType(candidate) !== "GOAL",
  );

  const cardMenu = (item: EventCardItem): MenuProps => {
    const name = typeof item.event.name === "string" ? item.event.name : "";
    const entries: MenuProps["items"] = [{ key: "edit", label: "编辑" }];
    if (otherLists.length > 0) {
      entries.push({
        key: "move",
        label: "移动到",
        children: otherLists.map((target) => ({ key: `move:${target.id}`, label: target.name || "未命名清单" })),
      });
    }
    entries.push({ key: "delete", label: "删除", danger: true });
    return {
      items: entries,
      onClick: ({ key, domEvent }) => {
        domEvent.stopPropagation();
        if (key === "edit") actions.openEventModal(item.event.id);
        else if (key === "delete") {
          if (confirmText(`确定删除事件「${name}」吗？`)) void actions.deleteFocusItem(item.event);
        } else if (key.startsWith("move:")) void actions.updateFocusItem({ ...item.event, task_list_id: key.slice(5) });
      },
    };
  };

  const startResize = (down: ReactMouseEvent) => {
    if (down.button !== 0) return;
    down.preventDefault();
    const startX = down.clientX;
    const startWidth = gridWidth;
    let latest = startWidth;
    const onMove = (move: MouseEvent) => {
      latest = clampGridWidth(startWidth + move.clientX - startX, areaWidth);
      setStoredWidth(latest);
    };
    const onUp = () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      setResizing(false);
      saveUiPrefs({ eventCardsWidth: latest });
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    setResizing(true);
  };

  const addMenu: MenuProps = {
    items: [{ key: "event", label: "新建事件" }],
    onClick: ({ key }) => key === "event" && actions.openEventModal(null),
  };

  const detail = selected ? (
    <EventDetail
      key={selected.event.id}
      item={selected}
      onClose={() => setSelectedId(null)}
      onAddRecord={() => actions.openRecordModal(selected.event.id, null, null)}
    />
  ) : null;

  const grid = (
    <div className="event-content-grid-scroll">
      {items.length === 0 && !leadingCards ? (
        <div className="empty-state">
          <p className="empty-state-title">这个清单还没有事件</p>
          <p className="empty-state-text">点击右下角“添加”新建事件，记录习惯、饮食或运动</p>
        </div>
      ) : (
        <EventCardGrid
          items={items}
          now={now}
          selectedEventId={selectedId}
          onAction={(eventId, date) => {
            const item = items.find((candidate) => candidate.event.id === eventId);
            if (item) runAction(item.event, date ?? null);
          }}
          onSelect={setSelectedId}
          contextMenu={cardMenu}
          onReorder={(ids) => void actions.reorderEvents(list.id, ids)}
        >
          {leadingCards}
        </EventCardGrid>
      )}
    </div>
  );

  return (
    <div className={`event-content${resizing ? " is-resizing" : ""}`}>
      <header className="event-content-head">
        <EventIcon icon={typeof list.icon === "string" ? list.icon : ""} size={26} />
        <div className="event-content-title">
          <h2 className="list-content-title">{list.name || "未命名清单"}</h2>
          <p className="list-content-subtitle">
            普通清单 · {events.length} 个事件 · 本周 <b>{weekRecordCount}</b> 次记录
          </p>
        </div>
      </header>
      <div className="event-content-area" ref={areaRef}>
        {split ? (
          <>
            <div className="event-content-grid" style={{ width: gridWidth }}>
              {grid}
            </div>
            <div className="event-content-handle" role="separator" aria-orientation="vertical" aria-label="调整卡片区宽度" onMouseDown={startResize} />
            <div className="event-content-detail">
              {detail ?? (
                <div className="empty-state is-page">
                  <p className="empty-state-text">选择左侧卡片查看详情</p>
                </div>
              )}
            </div>
          </>
        ) : (
          <>
            <div className="event-content-grid is-full">{grid}</div>
            <Drawer open={detail !== null} onClose={() => setSelectedId(null)} closable={false} width={Math.min(480, Math.max(320, areaWidth - 40))} destroyOnHidden>
              {detail}
            </Drawer>
          </>
        )}
        {selected === null && (
          <Dropdown menu={addMenu} trigger={["click"]} placement="topRight">
            <button type="button" className="event-add-button" aria-label="添加" title="添加">
              <SvgIcon path={mdiPlus} size={24} />
            </button>
          </Dropdown>
        )}
      </div>
    </div>
  );
}
