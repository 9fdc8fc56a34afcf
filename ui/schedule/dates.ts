import { today } from "./clock";

export const DAY_MS = 86_400_000;
const SECONDS_LIMIT = 10_000_000_000;

/** Reads any stored time value as epoch milliseconds; 0 means "no time". */
export function timestamp(value: unknown): number {
  if (value === undefined || value === null || value === "") return 0;
  if (typeof value === "number") return numericTimestamp(value);
  if (value instanceof Date) return Number.isFinite(value.getTime()) ? value.getTime() : 0;
  if (typeof value !== "string") return 0;
  const trimmed = value.trim();
  if (trimmed === "") return 0;
  const asNumber = Number(trimmed);
  if (Number.isFinite(asNumber)) return numericTimestamp(asNumber);
  const parsed = Date.parse(trimmed);
  return Number.isFinite(parsed) ? parsed : 0;
}

function numericTimestamp(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return value > SECONDS_LIMIT ? value : value * 1000;
}

function pad2(value: number): string {
  return String(value).padStart(2, "0");
}

function formatKey(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, "0")}-${pad2(month)}-${pad2(day)}`;
}

/** Local "YYYY-MM-DD" of a date object or a timestamp-like value ("" when it names no time). */
export function dateKey(value: Date | unknown): string {
  const date = value instanceof Date ? value : new Date(timestamp(value));
  if (!(value instanceof Date) && timestamp(value) === 0) return "";
  if (!Number.isFinite(date.getTime())) return "";
  return formatKey(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

/** Local midnight that begins the day of a date or timestamp. */
export function dayStart(value: Date | number): number {
  const date = new Date(value instanceof Date ? value.getTime() : value);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** Local Monday 00:00:00.000 of the week that contains the timestamp. */
export function weekStart(value: Date | number): number {
  const date = new Date(dayStart(value));
  const offset = (date.getDay() + 6) % 7;
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - offset).getTime();
}

export interface Ymd {
  y: number;
  m: number;
  d: number;
}

export function ymd(date: Date): Ymd {
  return { y: date.getFullYear(), m: date.getMonth() + 1, d: date.getDate() };
}

export function todayYmd(): Ymd {
  return ymd(today());
}

export function ymdKey(value: Ymd): string {
  return formatKey(value.y, value.m, value.d);
}

/** Record from a text beginning "YYYY-MM-DD"; null for anything else or an impossible day. */
export function parseYmd(text: unknown): Ymd | null {
  if (typeof text !== "string") return null;
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (!match) return null;
  const y = Number(match[1]);
  const m = Number(match[2]);
  const d = Number(match[3]);
  if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return null;
  return { y, m, d };
}

export function ymdEquals(a: Ymd | null | undefined, b: Ymd | null | undefined): boolean {
  return !!a && !!b && a.y === b.y && a.m === b.m && a.d === b.d;
}

export function ymdCompare(a: Ymd, b: Ymd): number {
  return a.y !== b.y ? a.y - b.y : a.m !== b.m ? a.m - b.m : a.d - b.d;
}

export function toTime(value: Ymd): number {
  return new Date(value.y, value.m - 1, value.d).getTime();
}

export function fromTime(time: number): Ymd {
  return ymd(new Date(time));
}

export function millisToYmd(value: unknown): Ymd | null {
  const time = timestamp(value);
  return time === 0 ? null : fromTime(time);
}

/** Whole days from a to b; rounding keeps 23- and 25-hour days at one day. */
export function daysBetween(a: Ymd, b: Ymd): number {
  return Math.round((toTime(b) - toTime(a)) / DAY_MS);
}

export function addDays(value: Ymd, days: number): Ymd {
  return ymd(new Date(value.y, value.m - 1, value.d + days));
}

export function daysInMonth(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

/** Month steps clamp the day to the target month (31 Jan + 1 month = end of Feb). */
export function addMonths(value: Ymd, months: number): Ymd {
  const index = value.y * 12 + (value.m - 1) + months;
  const y = Math.floor(index / 12);
  const m = index - y * 12 + 1;
  return { y, m, d: Math.min(value.d, daysInMonth(y, m)) };
}

export function addYears(value: Ymd, years: number): Ymd {
  return addMonths(value, 12 * years);
}

/** 1 (Monday) to 7 (Sunday). */
export function isoDayNumber(value: Ymd): number {
  const day = new Date(value.y, value.m - 1, value.d).getDay();
  return day === 0 ? 7 : day;
}

export function weekStartDate(value: Ymd): Ymd {
  return addDays(value, 1 - isoDayNumber(value));
}

export function weekEndDate(value: Ymd): Ymd {
  return addDays(value, 7 - isoDayNumber(value));
}

export function monthStartDate(value: Ymd): Ymd {
  return { y: value.y, m: value.m, d: 1 };
}

export function yearStartDate(value: Ymd): Ymd {
  return { y: value.y, m: 1, d: 1 };
}
