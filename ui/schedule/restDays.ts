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

/** First day whose working-day status the tables above decide; before it only weekends rest. */
export const RULED_FIRST_DAY = Math.min(
  ...HOLIDAYS.map((range) => keyDayNumber(range.from)),
  ...ADJUSTED_WORKDAYS.map(keyDayNumber),
);
/** Last day whose working-day status the tables above decide; after it only weekends rest. */
export const RULED_LAST_DAY = Math.max(
  ...HOLIDAYS.map((range) => keyDayNumber(range.to)),
  ...ADJUSTED_WORKDAYS.map(keyDayNumber),
);

// One flag per day of the ruled stretch: occurrence walks ask about every day they pass, and an
// array read is several times cheaper than two set lookups.
const ruledWorkdays = new Uint8Array(RULED_LAST_DAY - RULED_FIRST_DAY + 1);
for (let day = RULED_FIRST_DAY; day <= RULED_LAST_DAY; day += 1) {
  ruledWorkdays[day - RULED_FIRST_DAY] = isoDayOfDayNumber(day) <= 5 ? 1 : 0;
}
for (const range of HOLIDAYS) {
  for (let day = keyDayNumber(range.from); day <= keyDayNumber(range.to); day += 1) {
    ruledWorkdays[day - RULED_FIRST_DAY] = 0;
  }
}
// Declared working days come last: one wins over a holiday range that covers it.
for (const key of ADJUSTED_WORKDAYS) ruledWorkdays[keyDayNumber(key) - RULED_FIRST_DAY] = 1;

// What the tables add to a count of Monday-to-Friday days: +1 for each declared working weekend
// day, −1 for each holiday on a weekday, summed from the first ruled day up to (not including)
// the day at each position.
const ruledCountShift = new Int16Array(ruledWorkdays.length + 1);
for (let offset = 0; offset < ruledWorkdays.length; offset += 1) {
  const weekday = isoDayOfDayNumber(RULED_FIRST_DAY + offset) <= 5 ? 1 : 0;
  ruledCountShift[offset + 1] = ruledCountShift[offset] + ruledWorkdays[offset] - weekday;
}

// Day number of a Monday (1969-12-29), where counts of weekdays are taken from.
const COUNT_ORIGIN = -3;

/** Monday-to-Friday days from the origin up to (not including) `day`; negative before it. */
function weekdaysBefore(day: number): number {
  const days = day - COUNT_ORIGIN;
  const weeks = Math.floor(days / 7);
  return 5 * weeks + Math.min(days - 7 * weeks, 5);
}

/** Working day by calendar day number (see `dayNumber`). */
export function isWorkdayNumber(day: number): boolean {
  if (day >= RULED_FIRST_DAY && day <= RULED_LAST_DAY) {
    return ruledWorkdays[day - RULED_FIRST_DAY] === 1;
  }
  return isoDayOfDayNumber(day) <= 5;
}

/** The day itself when it is a working day, else the first working day after it. */
export function nextWorkdayOrSameNumber(day: number): number {
  // Terminates: no holiday range and weekend together span more than a few weeks.
  let candidate = day;
  while (!isWorkdayNumber(candidate)) candidate += 1;
  return candidate;
}

/** Working days from `first` to `last`, both included; 0 when `last` comes first. */
export function countWorkdaysNumber(first: number, last: number): number {
  if (last < first) return 0;
  let count = weekdaysBefore(last + 1) - weekdaysBefore(first);
  const from = Math.max(first, RULED_FIRST_DAY);
  const to = Math.min(last, RULED_LAST_DAY);
  if (from <= to) {
    count += ruledCountShift[to - RULED_FIRST_DAY + 1] - ruledCountShift[from - RULED_FIRST_DAY];
  }
  return count;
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
