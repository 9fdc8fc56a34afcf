import type { EventRecord, FocusItem, FocusSession } from "../model/entities";
import { isPlainObject, parseJson } from "../model/json";
import type { PropertyDefinition } from "../model/properties";
import { propertyValues } from "../model/properties";
import { timestamp } from "../model/time";
import { dateKey } from "../schedule/dates";
import { propertyOptions, resolvePropertyOptionLabel } from "./propertyOptions";
import { isChoiceType, propertyType } from "./propertyTypes";

// The detail pane's timeline: an event's records and focus sessions in one newest-first list,
// grouped by day, with the texts every entry shows.

export function formatPropertyDisplay(property: PropertyDefinition, value: string): string {
  const type = propertyType(property.type);
  if (type === "RATING") {
    const stars = Math.min(5, Math.max(0, Math.trunc(Number(value)) || 0));
    return "★".repeat(stars) + "☆".repeat(5 - stars);
  }
  if (type === "SWITCH") return value.trim() === "true" || value.trim() === "1" ? "是" : "否";
  if (isChoiceType(type)) {
    const options = propertyOptions(property);
    return value
      .split(",")
      .map((part) => resolvePropertyOptionLabel(options, part.trim()))
      .filter((label) => label !== "")
      .join("、");
  }
  if (type === "IMAGE") return "图片";
  const unit = typeof property.unit === "string" ? property.unit.trim() : "";
  return unit !== "" ? `${value} ${unit}` : value;
}

export function minutesLabel(minutes: number | null | undefined): string {
  const m = typeof minutes === "number" && Number.isFinite(minutes) ? Math.round(minutes) : 0;
  if (m <= 0) return "0 分钟";
  const h = Math.floor(m / 60);
  const r = m % 60;
  if (h > 0 && r > 0) return `${h} 小时 ${r} 分钟`;
  return h > 0 ? `${h} 小时` : `${r} 分钟`;
}

export function formatInterval(ms: number): string {
  const m = Math.max(0, Math.round(Math.abs(ms) / 60_000));
  if (m < 60) return `${m} 分钟`;
  const h = Math.floor(m / 60);
  if (h < 24) {
    const r = m % 60;
    return r !== 0 ? `${h} 小时 ${r} 分` : `${h} 小时`;
  }
  return `${Math.floor(h / 24)} 天`;
}

function keyParts(key: string): [number, number, number] {
  const [year, month, day] = key.split("-").map(Number);
  return [year, month, day];
}

export function dayLabel(key: string, now: number): string {
  const today = dateKey(new Date(now));
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  if (key === today) return "今天";
  if (key === dateKey(yesterday)) return "昨天";
  const [, month, day] = keyParts(key);
  return `${month}月${day}日`;
}

export function calendarDateLabel(key: string): string {
  const [year, month, day] = keyParts(key);
  const weekday = "日一二三四五六"[new Date(year, month - 1, day).getDay()];
  return `${month}月${day}日 周${weekday}`;
}

const pad = (value: number) => String(value).padStart(2, "0");

export function formatTime(value: unknown): string {
  const date = new Date(timestamp(value));
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

const MOODS: Record<string, string> = { distracted: "😔", normal: "🙂", focused: "🤩" };

export function focusMoodEmoji(mood: unknown): string {
  if (mood === null || mood === undefined) return "";
  return MOODS[String(mood).trim().toLowerCase()] ?? "";
}

export interface TimelineAttribute {
  label: string;
  value: string;
}

export interface TimelineEntry {
  id: string;
  kind: "record" | "focus";
  at: number;
  endAt: number | null;
  title: string;
  icon: string | null;
  attributes: TimelineAttribute[];
  note: string | null;
  durationLabel: string | null;
  mood: string;
  /** The record behind a record entry, for opening it in the form. */
  recordId: string | null;
}

function attributesOf(record: EventRecord, properties: readonly PropertyDefinition[], detailed: boolean, chosen: string | null): TimelineAttribute[] {
  if (!detailed && !chosen) return [];
  const values = propertyValues(record);
  const shown = detailed ? properties : properties.filter((property) => property.id === chosen);
  const attributes: TimelineAttribute[] = [];
  for (const property of shown) {
    const value = values[property.id];
    if (value === undefined || value.trim() === "") continue;
    attributes.push({ label: typeof property.name === "string" ? property.name : "", value: formatPropertyDisplay(property, value) });
  }
  return attributes;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

/** Records and focus sessions of one event, newest first. */
export function buildMixedTimeline(
  event: FocusItem,
  records: readonly EventRecord[],
  sessions: readonly FocusSession[],
  properties: readonly PropertyDefinition[],
  detailed: boolean,
  chosenPropertyId: string | null,
): TimelineEntry[] {
  const entries: TimelineEntry[] = records.map((record) => {
    const end = record.end_timestamp === null || record.end_timestamp === undefined ? null : timestamp(record.end_timestamp);
    return {
      id: `record-${record.id}`,
      kind: "record",
      at: timestamp(record.start_timestamp),
      endAt: end,
      title: typeof event.name === "string" ? event.name : "",
      icon: typeof event.icon === "string" ? event.icon : null,
      attributes: attributesOf(record, properties, detailed, chosenPropertyId),
      note: null,
      durationLabel: null,
      mood: "",
      recordId: record.id,
    };
  });
  for (const session of sessions) {
    const end = session.end_time === null || session.end_time === undefined ? null : timestamp(session.end_time);
    const seconds = typeof session.duration === "number" ? session.duration : Number(session.duration) || 0;
    entries.push({
      id: `focus-${session.id}`,
      kind: "focus",
      at: timestamp(session.start_time),
      endAt: end,
      title: "专注记录",
      icon: null,
      attributes: [],
      note: textOrNull(session.reflection) ?? textOrNull(session.notes),
      durationLabel: minutesLabel(Math.max(1, Math.round(seconds / 60))),
      mood: focusMoodEmoji(session.mood),
      recordId: null,
    });
  }
  return entries.sort((a, b) => b.at - a.at);
}

export interface TimelineGroup {
  date: string;
  entries: TimelineEntry[];
  /** For each entry, the gap to the next (older) entry of the group when it is a minute or more. */
  gaps: (number | null)[];
}

/** Runs of consecutive entries of the same local day. */
export function groupTimeline(entries: readonly TimelineEntry[]): TimelineGroup[] {
  const groups: TimelineGroup[] = [];
  for (const entry of entries) {
    const date = dateKey(new Date(entry.at));
    const last = groups[groups.length - 1];
    if (last && last.date === date) last.entries.push(entry);
    else groups.push({ date, entries: [entry], gaps: [] });
  }
  for (const group of groups) {
    group.gaps = group.entries.map((entry, index) => {
      const next = group.entries[index + 1];
      if (!next) return null;
      const gap = entry.at - next.at;
      return gap >= 60_000 ? gap : null;
    });
  }
  return groups;
}

/** The start, or "start - end" when the entry lasts. */
export function entryTimeLabel(entry: Pick<TimelineEntry, "at" | "endAt">): string {
  return entry.endAt !== null && entry.endAt > entry.at ? `${formatTime(entry.at)} - ${formatTime(entry.endAt)}` : formatTime(entry.at);
}

const TIMELINE_KEYS = ["timelineDisplayPropertyId", "timeline_display_property_id"] as const;

function extraInfo(event: Partial<FocusItem>): Record<string, unknown> {
  const parsed = parseJson<unknown>(event.extra_info, {});
  return isPlainObject(parsed) ? (parsed as Record<string, unknown>) : {};
}

/** The property the timeline shows in its compact mode, as stored with the event. */
export function timelinePropertyId(event: Partial<FocusItem>): string | null {
  const info = extraInfo(event);
  for (const key of TIMELINE_KEYS) {
    const value = info[key];
    if (typeof value === "string" && value !== "") return value;
  }
  return null;
}

/** The event's `extra_info` with the chosen property set (or removed), other fields kept. */
export function withTimelineProperty(event: Partial<FocusItem>, propertyId: string | null): string {
  const info = { ...extraInfo(event) };
  for (const key of TIMELINE_KEYS) delete info[key];
  if (propertyId) for (const key of TIMELINE_KEYS) info[key] = propertyId;
  return JSON.stringify(info);
}

export interface CalendarCell {
  date: string;
  day: number;
  inMonth: boolean;
}

/** The month's weeks, Monday first, padded with the neighbouring months' days. */
export function monthGrid(year: number, month: number): CalendarCell[] {
  const first = new Date(year, month - 1, 1);
  const lead = (first.getDay() + 6) % 7;
  const days = new Date(year, month, 0).getDate();
  const total = Math.ceil((lead + days) / 7) * 7;
  const cells: CalendarCell[] = [];
  for (let index = 0; index < total; index += 1) {
    const date = new Date(year, month - 1, 1 - lead + index);
    cells.push({ date: dateKey(date), day: date.getDate(), inMonth: date.getMonth() === month - 1 });
  }
  return cells;
}

export function entryCountsByDay(entries: readonly TimelineEntry[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const entry of entries) {
    const key = dateKey(new Date(entry.at));
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

export function dotIntensity(count: number): number {
  return Math.min(1, 0.35 + 0.16 * count);
}
