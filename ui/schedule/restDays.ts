import { isoDayOfDayNumber } from "./dates";
import { dayNumberKey, keyDayNumber } from "./todoDates";

// Mainland-China statutory holidays and the weekend days declared working days in exchange, as
// announced by the State Council. Outside these years only Saturday and Sunday are rest days.

export interface HolidayRange {
  from: string;
  to: string;
}

export const HOLIDAYS: readonly HolidayRange[] = [
  { from: "2025-01-01", to: "2025-01-01" },
  { from: "2025-01-28", to: "2025-02-04" },
  { from: "2025-04-04", to: "2025-04-06" },
  { from: "2025-05-01", to: "2025-05-05" },
  { from: "2025-05-31", to: "2025-06-02" },
  { from: "2025-10-01", to: "2025-10-08" },
  { from: "2026-01-01", to: "2026-01-03" },
  { from: "2026-02-15", to: "2026-02-23" },
  { from: "2026-04-04", to: "2026-04-06" },
  { from: "2026-05-01", to: "2026-05-05" },
  { from: "2026-06-19", to: "2026-06-21" },
  { from: "2026-09-25", to: "2026-09-27" },
  { from: "2026-10-01", to: "2026-10-07" },
];

export const ADJUSTED_WORKDAYS: readonly string[] = [
  "2025-01-26",
  "2025-02-08",
  "2025-04-27",
  "2025-09-28",
  "2025-10-11",
  "2026-01-04",
  "2026-02-14",
  "2026-02-28",
  "2026-05-09",
  "2026-09-20",
  "2026-10-10",
];

const holidayDays = new Set<number>();
for (const range of HOLIDAYS) {
  for (let day = keyDayNumber(range.from); day <= keyDayNumber(range.to); day += 1) {
    holidayDays.add(day);
  }
}
const adjustedWorkdays = new Set(ADJUSTED_WORKDAYS.map(keyDayNumber));

/** Working day by calendar day number (see `dayNumber`). */
export function isWorkdayNumber(day: number): boolean {
  if (adjustedWorkdays.has(day)) return true;
  if (holidayDays.has(day)) return false;
  return isoDayOfDayNumber(day) <= 5;
}

/** The day itself when it is a working day, else the first working day after it. */
export function nextWorkdayOrSameNumber(day: number): number {
  // Terminates: no holiday range and weekend together span more than a few weeks.
  let candidate = day;
  while (!isWorkdayNumber(candidate)) candidate += 1;
  return candidate;
}

export function isWorkday(key: string): boolean {
  const day = keyDayNumber(key);
  return Number.isFinite(day) && isWorkdayNumber(day);
}

/** That day or the first working day after it; "" for a text that is not a date key. */
export function nextWorkdayOrSame(key: string): string {
  const day = keyDayNumber(key);
  return Number.isFinite(day) ? dayNumberKey(nextWorkdayOrSameNumber(day)) : "";
}
