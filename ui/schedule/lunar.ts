import { dayNumber } from "./dates";
import { daysInMonth, isLeapYear } from "../model/time";
import { LUNAR_INFO, MAX_YEAR, MIN_YEAR } from "./lunarTable";

export interface LunarDate {
  year: number;
  /** 1 to 12. */
  month: number;
  /** 1 to 30. */
  day: number;
  /** The leap month that follows the ordinary month of the same number. */
  isLeap: boolean;
}

/** Leap years of the Gregorian calendar: divisible by 4 but not by 100, or by 400. */
export const isSolarLeapYear = isLeapYear;

/** `absoluteDays` of 1970-01-01, where calendar day numbers start. */
const ABSOLUTE_DAY_OF_EPOCH = 719_163;

/** Day number in the proleptic Gregorian calendar; 1 January of year 1 is day 1. */
export function absoluteDays(year: number, month: number, day: number): number {
  return dayNumber({ y: year, m: month, d: day }) + ABSOLUTE_DAY_OF_EPOCH;
}

function info(lunarYear: number): number {
  return LUNAR_INFO[lunarYear - MIN_YEAR] ?? 0;
}

/** The month after which the lunar year's leap month comes; 0 when it has none. */
export function leapMonth(lunarYear: number): number {
  return info(lunarYear) & 0xf;
}

/** Length of an ordinary month of a lunar year. */
export function daysInLunarMonth(lunarYear: number, month: number): number {
  return info(lunarYear) & (0x10000 >> month) ? 30 : 29;
}

export function leapMonthDays(lunarYear: number): number {
  if (leapMonth(lunarYear) === 0) return 0;
  return info(lunarYear) & 0x10000 ? 30 : 29;
}

export function daysInLunarYear(lunarYear: number): number {
  let total = leapMonthDays(lunarYear);
  for (let month = 1; month <= 12; month += 1) total += daysInLunarMonth(lunarYear, month);
  return total;
}

// Year lengths summed once: the year walk of every conversion reads them.
const YEAR_LENGTHS = LUNAR_INFO.map((_, index) => daysInLunarYear(MIN_YEAR + index));

/** Lunar new year 1900 fell on 1900-01-31: every offset is counted from that day. */
const FIRST_DAY = absoluteDays(1900, 1, 31);
/** The last Gregorian day the table reaches (lunar year 2100 runs into 2101). */
const LAST_DAY = absoluteDays(2100, 12, 31);

const FALLBACK: LunarDate = { year: MIN_YEAR, month: 1, day: 1, isLeap: false };

function isGregorianDate(year: number, month: number, day: number): boolean {
  return (
    Number.isInteger(year) &&
    Number.isInteger(month) &&
    Number.isInteger(day) &&
    month >= 1 &&
    month <= 12 &&
    day >= 1 &&
    day <= daysInMonth(year, month)
  );
}

/** Absolute day number of a real Gregorian date the lunar table covers, else null. */
export function lunarConvertibleDay(year: number, month: number, day: number): number | null {
  if (!isGregorianDate(year, month, day)) return null;
  const absolute = absoluteDays(year, month, day);
  return lunarTableCovers(absolute) ? absolute : null;
}

/** Whether an absolute day number lies in the table's range, 1900-01-31 to 2100-12-31. */
export function lunarTableCovers(absolute: number): boolean {
  return absolute >= FIRST_DAY && absolute <= LAST_DAY;
}

/** Lunar date of an absolute day number inside the table's range. */
export function lunarOfAbsoluteDay(absolute: number): LunarDate {
  let offset = absolute - FIRST_DAY;
  let year = MIN_YEAR;
  while (year < MAX_YEAR && offset >= YEAR_LENGTHS[year - MIN_YEAR]) {
    offset -= YEAR_LENGTHS[year - MIN_YEAR];
    year += 1;
  }
  const leap = leapMonth(year);
  for (let month = 1; month <= 12; month += 1) {
    const length = daysInLunarMonth(year, month);
    if (offset < length) return { year, month, day: offset + 1, isLeap: false };
    offset -= length;
    if (month === leap) {
      const leapLength = leapMonthDays(year);
      if (offset < leapLength) return { year, month, day: offset + 1, isLeap: true };
      offset -= leapLength;
    }
  }
  // Unreachable inside the range: the range ends before lunar year 2100 does.
  return { year, month: 12, day: offset + 1, isLeap: false };
}

/**
 * Lunar date of a Gregorian date (month 1 to 12). Dates the table does not cover (before
 * 1900-01-31, after 2100-12-31, or not a real date) give the fixed result 1900, month 1, day 1.
 */
export function solarToLunar(year: number, month: number, day: number): LunarDate {
  const absolute = lunarConvertibleDay(year, month, day);
  return absolute === null ? { ...FALLBACK } : lunarOfAbsoluteDay(absolute);
}
