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
  return isoTimestamp(trimmed);
}

// Date-time texts: "YYYY-MM-DD", optionally "T" or a blank and hh:mm[:ss[.fff]], optionally a zone.
const ISO_DATE_TIME = new RegExp(
  "^(\\d{4})-(\\d{2})-(\\d{2})" +
    "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?)?$",
  "i",
);

/**
 * Only ISO 8601 texts name a time. The engine's own parser also accepts free text ("Task 12"
 * reads as a day in 2001) and rolls impossible days over (30 February becomes 2 March), which
 * would turn a stray string into a real date. A text without a zone, the bare date included, is
 * local time: the engine would read a bare date as UTC and move it a day back west of Greenwich.
 */
function isoTimestamp(text: string): number {
  const match = ISO_DATE_TIME.exec(text);
  if (!match) return 0;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const hour = Number(match[4] ?? 0);
  const minute = Number(match[5] ?? 0);
  const second = Number(match[6] ?? 0);
  const millis = Math.floor(Number(`0.${match[7] ?? "0"}`) * 1000);
  if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return 0;
  if (hour > 24 || minute > 59 || second > 59 || (hour === 24 && minute + second + millis > 0)) {
    return 0;
  }
  const zone = match[8];
  if (zone === undefined) {
    const local = localMidnight(y, m, d);
    local.setHours(hour, minute, second, millis);
    return local.getTime();
  }
  const utc = new Date(0);
  utc.setUTCFullYear(y, m - 1, d);
  utc.setUTCHours(hour, minute, second, millis);
  return utc.getTime() - zoneOffsetMinutes(zone) * 60_000;
}

function zoneOffsetMinutes(zone: string): number {
  if (zone.toUpperCase() === "Z") return 0;
  const digits = zone.slice(1).replace(":", "");
  const minutes = Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2) || 0);
  return zone[0] === "-" ? -minutes : minutes;
}

/**
 * Local midnight of a calendar day. `new Date(y, m, d)` would read years 0 to 99 as 1900 to
 * 1999, so the year is set on its own.
 */
function localMidnight(year: number, month: number, day: number): Date {
  if (year >= 100) return new Date(year, month - 1, day);
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  date.setHours(0, 0, 0, 0);
  return date;
}

function numericTimestamp(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return value > SECONDS_LIMIT ? value : value * 1000;
}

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

const MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  return month === 2 && isLeapYear(year) ? 29 : MONTH_LENGTHS[month - 1];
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
