import { LunarYear, Solar } from "lunar-javascript";
import { describe, expect, it } from "vitest";
import { dayNumber, fromDayNumber, ymdKey, type Ymd } from "./dates";
import {
  absoluteDays,
  daysInLunarMonth,
  daysInLunarYear,
  leapMonth,
  leapMonthDays,
  solarToLunar,
  type LunarDate,
} from "./lunar";
import { LUNAR_INFO, MAX_YEAR, MIN_YEAR } from "./lunarTable";

describe("the lunar year table", () => {
  // Year, packed value, leap month, its length, the twelve months (L = 30 days), year length.
  it.each<[number, number, number, number, string, number]>([
    [1900, 0x04bd8, 8, 29, "sLssLsLLLLsL", 384],
    [1901, 0x04ae0, 0, 0, "sLssLsLsLLLs", 354],
    [2017, 0x15176, 6, 30, "sLsLsssLsLLL", 384],
    [2023, 0x05b52, 2, 29, "sLsLLsLLsLsL", 384],
    [2025, 0x0a6e6, 6, 29, "LsLssLLsLLLs", 384],
    [2033, 0x04afb, 11, 29, "sLssLsLsLLLL", 384],
    [2100, 0x0d520, 0, 0, "LLsLsLsLssLs", 354],
  ])("%d", (year, value, leap, leapDays, months, yearDays) => {
    expect(LUNAR_INFO[year - MIN_YEAR]).toBe(value);
    expect(leapMonth(year)).toBe(leap);
    expect(leapMonthDays(year)).toBe(leapDays);
    const lengths = Array.from({ length: 12 }, (_, index) => daysInLunarMonth(year, index + 1));
    expect(lengths.map((days) => (days === 30 ? "L" : "s")).join("")).toBe(months);
    expect(daysInLunarYear(year)).toBe(yearDays);
  });

  it("has one value for each lunar year from 1900 to 2100", () => {
    expect(LUNAR_INFO).toHaveLength(MAX_YEAR - MIN_YEAR + 1);
  });
});

describe("absoluteDays", () => {
  it.each<[number, number, number, number]>([
    [1, 1, 1, 1],
    [1900, 1, 31, 693_626],
    [2000, 3, 1, 730_180],
    [2024, 12, 31, 739_251],
  ])("%d-%d-%d is day %d", (year, month, day, expected) => {
    expect(absoluteDays(year, month, day)).toBe(expected);
  });
});

describe("solarToLunar", () => {
  it.each<[string, number, number, number, LunarDate]>([
    ["first day of the table", 1900, 1, 31, { year: 1900, month: 1, day: 1, isLeap: false }],
    ["lunar new year 2025", 2025, 1, 29, { year: 2025, month: 1, day: 1, isLeap: false }],
    ["its eve, the 29th of the twelfth month", 2025, 1, 28, { year: 2024, month: 12, day: 29, isLeap: false }],
    ["first day of the leap sixth month", 2025, 7, 25, { year: 2025, month: 6, day: 1, isLeap: true }],
    ["七夕 2025", 2025, 8, 29, { year: 2025, month: 7, day: 7, isLeap: false }],
    ["中秋 2025", 2025, 10, 6, { year: 2025, month: 8, day: 15, isLeap: false }],
    ["leap eleventh month of 2033", 2033, 12, 22, { year: 2033, month: 11, day: 1, isLeap: true }],
    ["last day of the table", 2100, 12, 31, { year: 2100, month: 12, day: 1, isLeap: false }],
  ])("%s", (_name, year, month, day, expected) => {
    expect(solarToLunar(year, month, day)).toEqual(expected);
  });

  it.each<[string, number, number, number]>([
    ["any date of 2101", 2101, 6, 1],
    ["a year before the table", 1899, 12, 31],
    ["January 1900 before the lunar year began", 1900, 1, 30],
    ["an impossible date", 2025, 2, 30],
    ["a month out of range", 2025, 13, 1],
  ])("gives the fixed result for %s", (_name, year, month, day) => {
    expect(solarToLunar(year, month, day)).toEqual({ year: 1900, month: 1, day: 1, isLeap: false });
  });

  // An astronomical calendar library is the independent oracle: it derives every lunar month
  // from computed new moons and solar terms rather than from a table.
  it("agrees with an independent calendar on every day from 1900-01-31 to 2100-12-31", () => {
    const first = dayNumber({ y: 1900, m: 1, d: 31 });
    const last = dayNumber({ y: 2100, m: 12, d: 31 });
    const mismatches: string[] = [];
    let expectedStart = first;
    let checked = 0;
    for (let year = MIN_YEAR; year <= MAX_YEAR; year += 1) {
      for (const month of LunarYear.fromYear(year).getMonthsInYear()) {
        const solar = Solar.fromJulianDay(month.getFirstJulianDay());
        const start = dayNumber({ y: solar.getYear(), m: solar.getMonth(), d: solar.getDay() });
        expect(start).toBe(expectedStart);
        expectedStart = start + month.getDayCount();
        for (let day = 1; day <= month.getDayCount() && start + day - 1 <= last; day += 1) {
          const date: Ymd = fromDayNumber(start + day - 1);
          const oracle = { year: month.getYear(), month: Math.abs(month.getMonth()), day, isLeap: month.getMonth() < 0 };
          const ours = solarToLunar(date.y, date.m, date.d);
          checked += 1;
          if (ours.year !== oracle.year || ours.month !== oracle.month || ours.day !== oracle.day || ours.isLeap !== oracle.isLeap) {
            mismatches.push(`${ymdKey(date)}: ${JSON.stringify(ours)} vs ${JSON.stringify(oracle)}`);
          }
        }
      }
    }
    expect(mismatches.slice(0, 10)).toEqual([]);
    expect(checked).toBe(last - first + 1);
  }, 120_000);
});
