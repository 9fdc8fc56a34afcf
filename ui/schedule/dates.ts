import { daysInMonth, localMidnight, timestamp } from "../model/time";
import { today } from "./clock";

export const DAY_MS = 86_400_000;

function pad2(value: number): string {
  return value < 10 && value >= 0 ? `0${value}` : String(value);
}

function formatKey(year: number, month: number, day: number): string {
  const yearText = year >= 1000 ? String(year) : String(year).padStart(4, "0");
  return `${yearText}-${pad2(month)}-${pad2(day)}`;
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
  return localMidnight(date.getFullYear(), date.getMonth() + 1, date.getDate()).getTime();
}

/** Local Monday 00:00:00.000 of the week that contains the timestamp. */
export function weekStart(value: Date | number): number {
  const date = new Date(dayStart(value));
  const offset = (date.getDay() + 6) % 7;
  return localMidnight(date.getFullYear(), date.getMonth() + 1, date.getDate() - offset).getTime();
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
  return localMidnight(value.y, value.m, value.d).getTime();
}

export function fromTime(time: number): Ymd {
  return ymd(new Date(time));
}

export function millisToYmd(value: unknown): Ymd | null {
  const time = timestamp(value);
  // Beyond the Date range a time has no calendar day; a NaN record would loop callers forever.
  return time === 0 || !Number.isFinite(new Date(time).getTime()) ? null : fromTime(time);
}

/** Whole days from a to b; rounding keeps 23- and 25-hour days at one day. */
export function daysBetween(a: Ymd, b: Ymd): number {
  return Math.round((toTime(b) - toTime(a)) / DAY_MS);
}

export function addDays(value: Ymd, days: number): Ymd {
  return fromDayNumber(dayNumber(value) + days);
}

// Calendar day numbers count days of the proleptic Gregorian calendar from 1970-01-01 (day 0).
// They know no clock or time zone, so stepping them gives the next calendar date even on a night
// the clocks change; hot loops such as the occurrence walk step them instead of Date objects.

/** Day number of a record (1970-01-01 is 0). */
export function dayNumber(value: Ymd): number {
  const y = value.m <= 2 ? value.y - 1 : value.y;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const monthFromMarch = (value.m + 9) % 12;
  const dayOfYear = Math.floor((153 * monthFromMarch + 2) / 5) + value.d - 1;
  const dayOfEra =
    yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146_097 + dayOfEra - 719_468;
}

/** Day number of the local calendar day that contains an instant (epoch milliseconds). */
export function localDayNumber(time: number): number {
  const offsetMinutes = new Date(time).getTimezoneOffset();
  return Math.floor((time - offsetMinutes * 60_000) / DAY_MS);
}

/** Timestamp of local midnight at the start of a day number's day. */
export function dayNumberTime(day: number): number {
  return toTime(fromDayNumber(day));
}

/** Record of a day number. */
export function fromDayNumber(days: number): Ymd {
  const z = days + 719_468;
  const era = Math.floor(z / 146_097);
  const dayOfEra = z - era * 146_097;
  const yearOfEra = Math.floor(
    (dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36_524) -
      Math.floor(dayOfEra / 146_096)) /
      365,
  );
  const dayOfYear =
    dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const monthFromMarch = Math.floor((5 * dayOfYear + 2) / 153);
  const d = dayOfYear - Math.floor((153 * monthFromMarch + 2) / 5) + 1;
  const m = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  return { y: yearOfEra + era * 400 + (m <= 2 ? 1 : 0), m, d };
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
  return isoDayOfDayNumber(dayNumber(value));
}

/** 1 (Monday) to 7 (Sunday) of a calendar day number. */
export function isoDayOfDayNumber(day: number): number {
  // Day 0 (1970-01-01) was a Thursday.
  return ((((day + 3) % 7) + 7) % 7) + 1;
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
