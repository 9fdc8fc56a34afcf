import type { EventRecord, FocusItem, FocusSession } from "../model/entities";
import { isActiveEventRecord, isActiveFocusSession } from "../model/status";
import { timestamp } from "../model/time";
import { DAY_MS, dateKey, dayStart, weekStart } from "../schedule/dates";

// What each event card shows, computed once per document change for the whole grid: the
// records and sessions of every event (indexed in one pass, not filtered per card), the last use,
// the dots of this week and the action ring.

export type EventActionMode = "record" | "focus";
export type EventActionIcon = "play" | "lightning" | "pen";

export interface EventActionPresentation {
  actionIcon: EventActionIcon;
  actionClassName: string;
  actionTitle: string;
}

export function eventActionMode(event: Partial<FocusItem> | null | undefined): EventActionMode {
  return typeof event?.action_mode === "string" && event.action_mode.toLowerCase() === "focus" ? "focus" : "record";
}

export function eventActionPresentation(event: Partial<FocusItem>): EventActionPresentation {
  if (eventActionMode(event) === "focus") return { actionIcon: "play", actionClassName: "mode-focus", actionTitle: "进入专注" };
  if (event.is_quick_record === true) return { actionIcon: "lightning", actionClassName: "mode-quick-record", actionTitle: "快速记录" };
  return { actionIcon: "pen", actionClassName: "mode-record", actionTitle: "新建记录" };
}

/** Where the event action goes: a dated dot opens the form for that day, else by the event's mode. */
export type EventActionRoute =
  | { kind: "record-form"; date: string | null }
  | { kind: "focus"; eventId: string }
  | { kind: "quick-record" };

export function eventActionRoute(event: Partial<FocusItem> & { id: string }, date?: string | null): EventActionRoute {
  if (date) return { kind: "record-form", date };
  if (eventActionMode(event) === "focus") return { kind: "focus", eventId: event.id };
  if (event.is_quick_record === true) return { kind: "quick-record" };
  return { kind: "record-form", date: null };
}

/** The decorative fill of the action ring, in percent. */
export function actionValue(recordCount: number): number {
  if (recordCount <= 0) return 18;
  return Math.min(92, 34 + (recordCount % 7) * 8);
}

export function eventTags(tags: unknown, limit = 2): string[] {
  if (typeof tags !== "string") return [];
  return tags
    .split(",")
    .map((tag) => tag.trim())
    .filter((tag) => tag !== "")
    .slice(0, limit);
}

const pad = (value: number) => String(value).padStart(2, "0");

export function clockText(time: number): string {
  const date = new Date(time);
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** "今天 08:30", "昨天 …", "3天前 …", else "3/7 …". */
export function relativeTimeLabel(time: number, now: number): string {
  const days = Math.round((dayStart(now) - dayStart(time)) / DAY_MS);
  const date = new Date(time);
  const day =
    days === 0 ? "今天" : days === 1 ? "昨天" : days >= 2 && days <= 6 ? `${days}天前` : `${date.getMonth() + 1}/${date.getDate()}`;
  return `${day} ${clockText(time)}`;
}

export const WEEKDAY_LABELS = ["一", "二", "三", "四", "五", "六", "日"] as const;

export interface WeekDot {
  date: string;
  label: string;
  count: number;
  done: boolean;
  today: boolean;
  tooltip: string;
}

/**
 * Monday to Sunday of the week holding `now`, with the records that started on each day. Records
 * come newest first, so the walk stops at the first one older than Monday.
 */
export function weekStrip(records: readonly EventRecord[], now: number): WeekDot[] {
  const monday = weekStart(now);
  const counts = new Array<number>(7).fill(0);
  for (const record of records) {
    const start = timestamp(record.start_timestamp);
    if (start < monday) break;
    const index = Math.floor((dayStart(start) - monday) / DAY_MS + 0.5);
    if (index >= 0 && index < 7) counts[index] += 1;
  }
  const todayStart = dayStart(now);
  return counts.map((count, index) => {
    // Day starts are counted by calendar day, not by 24 hours, so a daylight-saving week still has seven.
    const day = new Date(monday);
    day.setDate(day.getDate() + index);
    const date = dateKey(day);
    return {
      date,
      label: WEEKDAY_LABELS[index],
      count,
      done: count > 0,
      today: day.getTime() === todayStart,
      tooltip: `${date} ${count}次`,
    };
  });
}

export interface EventCardItem extends EventActionPresentation {
  event: FocusItem;
  /** Newest first; a placeholder stands for the last focus session of an event never recorded. */
  records: EventRecord[];
  sessions: FocusSession[];
  actionValue: number;
  lastUsed: number | null;
  week: WeekDot[];
}

export const SESSION_FALLBACK_ID = "session-fallback";

function newestFirst<T>(entries: T[], timeOf: (entry: T) => number): T[] {
  const keyed = entries.map((entry) => ({ entry, time: timeOf(entry) }));
  keyed.sort((a, b) => b.time - a.time);
  return keyed.map((item) => item.entry);
}

function groupBy<T>(entries: readonly T[], keyOf: (entry: T) => unknown, wanted: Set<unknown>, keep: (entry: T) => boolean): Map<unknown, T[]> {
  const groups = new Map<unknown, T[]>();
  for (const entry of entries) {
    const key = entry ? keyOf(entry) : undefined;
    if (!wanted.has(key) || !keep(entry)) continue;
    const group = groups.get(key);
    if (group) group.push(entry);
    else groups.set(key, [entry]);
  }
  return groups;
}

/** The card items of the grid's events, in the events' order. */
export function createEventCardItems(
  events: readonly FocusItem[],
  records: readonly EventRecord[],
  sessions: readonly FocusSession[],
  now: number,
): EventCardItem[] {
  const ids = new Set<unknown>(events.map((event) => event.id));
  const recordsById = groupBy(records, (record) => record.event_id, ids, isActiveEventRecord);
  const sessionsById = groupBy(sessions, (session) => session.focus_item_id, ids, isActiveFocusSession);
  return events.map((event) => {
    const own = newestFirst(recordsById.get(event.id) ?? [], (record) => timestamp(record.start_timestamp));
    const focus = newestFirst(sessionsById.get(event.id) ?? [], (session) => timestamp(session.start_time));
    const shown: EventRecord[] =
      own.length === 0 && focus.length > 0
        ? [{ id: SESSION_FALLBACK_ID, event_id: "", start_timestamp: timestamp(focus[0].start_time), end_timestamp: null, status: "active" }]
        : own;
    return {
      event,
      records: shown,
      sessions: focus,
      ...eventActionPresentation(event),
      actionValue: actionValue(own.length),
      lastUsed: shown.length > 0 ? timestamp(shown[0].start_timestamp) : null,
      week: weekStrip(shown, now),
    };
  });
}
