import type { Todo } from "../model/entities";
import { upperText } from "../model/status";
import { today } from "./clock";
import { addDays, dateKey, dayNumber, dayNumberTime, fromDayNumber, localDayNumber, todayYmd, ymdKey } from "./dates";
import { daysInMonth, timestamp } from "../model/time";

// A todo's date fields hold local-midnight timestamps, but older data and other clients also
// store "YYYYMMDD" and "YYYY-MM-DD" texts, so every reader goes through `normalizeTodoDate`
// and works on date keys, which compare chronologically as plain strings.

const EIGHT_DIGITS = /^\d{8}$/;
const KEY_PREFIX = /^\d{4}-\d{2}-\d{2}/;

// Days a date key can name: four-digit years only, or string order would stop being date order.
const FIRST_KEY_DAY = dayNumber({ y: 0, m: 1, d: 1 });
const LAST_KEY_DAY = dayNumber({ y: 9999, m: 12, d: 31 });

function dayOfParts(y: number, m: number, d: number): number {
  const real = y >= 0 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
  return real ? dayNumber({ y, m, d }) : Number.NaN;
}

/** Local day of an instant; 0 is no time, and a day outside four-digit years is no date. */
function dayOfInstant(time: number): number {
  if (time === 0 || !Number.isFinite(time)) return Number.NaN;
  const day = localDayNumber(time);
  return day >= FIRST_KEY_DAY && day <= LAST_KEY_DAY ? day : Number.NaN;
}

function digitsAt(text: string, start: number, count: number): number {
  let value = 0;
  for (let index = start; index < start + count; index += 1) {
    const digit = text.charCodeAt(index) - 48;
    if (digit < 0 || digit > 9) return -1;
    value = value * 10 + digit;
  }
  return value;
}

/** Calendar day number (see `dayNumber`) of a text beginning with a real "YYYY-MM-DD"; else NaN. */
export function keyDayNumber(key: string): number {
  if (typeof key !== "string" || key.length < 10) return Number.NaN;
  if (key.charCodeAt(4) !== 45 || key.charCodeAt(7) !== 45) return Number.NaN;
  return dayOfParts(digitsAt(key, 0, 4), digitsAt(key, 5, 2), digitsAt(key, 8, 2));
}

/**
 * Calendar day number of any stored date value, NaN when it holds no readable date. This is
 * `normalizeTodoDate` without the key text, for loops that step days.
 */
export function todoDateDayNumber(value: unknown): number {
  if (value === undefined || value === null || value === "") return Number.NaN;
  // Eight digits are a day even as a number: 20250101 is never a count of seconds.
  if (typeof value === "number") {
    if (Number.isInteger(value) && value >= 10_000_000 && value <= 99_999_999) {
      return dayOfParts(Math.floor(value / 10_000), Math.floor(value / 100) % 100, value % 100);
    }
    return dayOfInstant(timestamp(value));
  }
  if (value instanceof Date) return dayOfInstant(value.getTime());
  if (typeof value !== "string") return Number.NaN;
  // Most texts are date keys already; the checks below only matter for the other forms.
  const asKey = keyDayNumber(value);
  if (!Number.isNaN(asKey)) return asKey;
  const text = value.trim();
  if (EIGHT_DIGITS.test(text)) {
    return dayOfParts(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2));
  }
  if (KEY_PREFIX.test(text)) return keyDayNumber(text);
  return dayOfInstant(timestamp(text));
}

/** Date key of any stored date value, "" when it holds no readable date. */
export function normalizeTodoDate(value: unknown): string {
  const day = todoDateDayNumber(value);
  return Number.isNaN(day) ? "" : dayNumberKey(day);
}

/** Local-midnight timestamp of a stored date value, or null without one. */
export function todoDateTimestamp(value: unknown): number | null {
  const day = todoDateDayNumber(value);
  return Number.isNaN(day) ? null : dayNumberTime(day);
}

/** Date object at local midnight of a date key, or null for anything that is not one. */
export function localDate(key: string): Date | null {
  const day = typeof key === "string" && key.length === 10 ? keyDayNumber(key) : Number.NaN;
  return Number.isNaN(day) ? null : new Date(dayNumberTime(day));
}

// Date keys of recently named days, one slot per day number modulo the size. Calendar screens
// name the same few hundred days over and over (every occurrence, every cell), and formatting a
// key costs several times more than finding it here. A key depends on the day number alone, not
// on the time zone, so a cached key never goes stale.
const KEY_SLOTS = 8192;
const slotDays = new Float64Array(KEY_SLOTS).fill(Number.NaN);
const slotKeys: string[] = new Array<string>(KEY_SLOTS).fill("");

/** Date key of a calendar day number (see `dayNumber`). */
export function dayNumberKey(day: number): string {
  const slot = day & (KEY_SLOTS - 1);
  if (slotDays[slot] === day) return slotKeys[slot];
  const key = ymdKey(fromDayNumber(day));
  slotDays[slot] = day;
  slotKeys[slot] = key;
  return key;
}

export function todayKey(): string {
  return dateKey(today());
}

export function tomorrowKey(): string {
  return ymdKey(addDays(todayYmd(), 1));
}

export type TodoScheduleMode = "DATE" | "RANGE";

export function todoScheduleMode(todo: Todo): TodoScheduleMode {
  const mode = todo.schedule_mode;
  if (mode === "RANGE" || mode === "DATE") return mode;
  return upperText(mode) === "RANGE" ? "RANGE" : "DATE";
}

export function isCrossDayTodo(todo: Todo): boolean {
  return todoScheduleMode(todo) === "RANGE";
}

export function isAllDayCrossDayTodo(todo: Todo): boolean {
  return isCrossDayTodo(todo) && todo.is_all_day === true;
}

/** Series execution (version 2): one todo moves forward, each occurrence an execution record. */
export function usesSeriesExecution(todo: Todo): boolean {
  const version = Number(todo.execution_model_version ?? 1);
  return Number.isFinite(version) && version >= 2;
}

export function todoStartDate(todo: Todo): string {
  return normalizeTodoDate(todo.due_date);
}

/** Day numbers of the current occurrence's first and last day; null without a due date. */
export function todoSpanDays(todo: Todo): { first: number; last: number } | null {
  const first = todoDateDayNumber(todo.due_date);
  if (Number.isNaN(first)) return null;
  if (!isCrossDayTodo(todo)) return { first, last: first };
  const end = todoDateDayNumber(todo.end_date);
  return { first, last: end >= first ? end : first };
}

/** Last day of the current occurrence; an end before the start reads as a one-day span. */
export function todoScheduleEndDate(todo: Todo): string {
  const span = todoSpanDays(todo);
  return span ? dayNumberKey(span.last) : "";
}

/** Every day of the current occurrence, first to last. */
export function scheduledTodoDates(todo: Todo): string[] {
  const span = todoSpanDays(todo);
  const keys: string[] = [];
  if (span) for (let day = span.first; day <= span.last; day += 1) keys.push(dayNumberKey(day));
  return keys;
}

/** Whether the day lies in the current occurrence; later repeats are not consulted. */
export function todoOccursOnDate(todo: Todo, key: string): boolean {
  const start = todoStartDate(todo);
  return start !== "" && start <= key && key <= todoScheduleEndDate(todo);
}

/** Days from start to end, both included; 1 when either is missing or the end comes first. */
export function inclusiveTodoDayCount(start: unknown, end: unknown): number {
  const first = todoDateDayNumber(start);
  const last = todoDateDayNumber(end);
  return last >= first ? last - first + 1 : 1;
}

/** Days of the current occurrence: the cross-day span, or 1. */
export function todoSpanLength(todo: Todo): number {
  const span = todoSpanDays(todo);
  return span ? span.last - span.first + 1 : 1;
}

const TIME_TEXT = /^(\d{1,2}):(\d{2})(?::\d{2}(?:\.\d+)?)?$/;

/** "HH:MM" of a stored time ("9:30" and "09:30:00" included), "" when it names none. */
export function normalizeTodoTime(value: unknown): string {
  if (typeof value !== "string") return "";
  const match = TIME_TEXT.exec(value.trim());
  if (!match) return "";
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return "";
  return `${String(hours).padStart(2, "0")}:${match[2]}`;
}

const DAY_BEGIN = "00:00";
const DAY_END = "23:59";

/** Time at which the todo begins on a day of its span. */
export function todoStartTime(todo: Todo, key: string): string {
  if (isAllDayCrossDayTodo(todo)) return DAY_BEGIN;
  if (isCrossDayTodo(todo) && key !== todoStartDate(todo)) return DAY_BEGIN;
  return normalizeTodoTime(todo.due_time) || DAY_BEGIN;
}

/** Time at which the todo ends on a day of its span. */
export function todoEndTime(todo: Todo, key: string): string {
  if (isAllDayCrossDayTodo(todo)) return DAY_BEGIN;
  if (isCrossDayTodo(todo) && key < todoScheduleEndDate(todo)) return DAY_END;
  return normalizeTodoTime(todo.end_time) || normalizeTodoTime(todo.due_time) || DAY_BEGIN;
}

export type TodoDateType = "NO_DATE" | "TODAY" | "TOMORROW" | "CUSTOM";

/** Kind of a chosen start date, judged against the clock at the moment of saving. */
export function todoDateType(value: unknown): TodoDateType {
  const key = normalizeTodoDate(value);
  if (key === "") return "NO_DATE";
  if (key === todayKey()) return "TODAY";
  if (key === tomorrowKey()) return "TOMORROW";
  return "CUSTOM";
}

export function isTodoOverdue(todo: Todo): boolean {
  if (todo.is_completed === true) return false;
  const end = todoScheduleEndDate(todo);
  return end !== "" && end < todayKey();
}
