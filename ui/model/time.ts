// Reading stored time values. Records carry times as epoch seconds or milliseconds, numeric
// texts or ISO texts, depending on the client that wrote them; every reader goes through here.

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
export function localMidnight(year: number, month: number, day: number): Date {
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

const MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  return month === 2 && isLeapYear(year) ? 29 : MONTH_LENGTHS[month - 1];
}
