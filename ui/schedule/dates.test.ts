import { describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  addYears,
  dateKey,
  dayNumber,
  daysBetween,
  fromDayNumber,
  isoDayNumber,
  parseYmd,
  toTime,
  weekStart,
  weekStartDate,
  ymdKey,
} from "./dates";
import { daysInMonth } from "../model/time";
import { useTimeZone } from "./testTimeZone";

describe("date keys and weeks", () => {
  it("reads timestamps in local time and gives empty for no time", () => {
    expect(dateKey(new Date(2025, 0, 5, 23, 59))).toBe("2025-01-05");
    expect(dateKey(0)).toBe("");
    expect(dateKey(null)).toBe("");
  });

  it("starts weeks on Monday", () => {
    // 2025-01-05 is a Sunday; its week began on Monday 2024-12-30.
    expect(dateKey(weekStart(new Date(2025, 0, 5, 12).getTime()))).toBe("2024-12-30");
    expect(ymdKey(weekStartDate({ y: 2025, m: 1, d: 6 }))).toBe("2025-01-06");
    expect(isoDayNumber({ y: 2025, m: 1, d: 5 })).toBe(7);
  });
});

describe("year-month-day arithmetic", () => {
  it.each([
    [{ y: 2025, m: 1, d: 31 }, 1, "2025-02-28"],
    [{ y: 2024, m: 1, d: 31 }, 1, "2024-02-29"],
    [{ y: 2025, m: 3, d: 31 }, -1, "2025-02-28"],
    [{ y: 2025, m: 12, d: 15 }, 1, "2026-01-15"],
    [{ y: 2025, m: 1, d: 15 }, -13, "2023-12-15"],
  ])("addMonths(%j, %d) = %s", (start, months, expected) => {
    expect(ymdKey(addMonths(start, months))).toBe(expected);
  });

  it("clamps leap days across years and counts days across month ends", () => {
    expect(ymdKey(addYears({ y: 2024, m: 2, d: 29 }, 1))).toBe("2025-02-28");
    expect(ymdKey(addDays({ y: 2024, m: 12, d: 31 }, 1))).toBe("2025-01-01");
    expect(daysBetween({ y: 2024, m: 2, d: 1 }, { y: 2024, m: 3, d: 1 })).toBe(29);
    expect(daysBetween({ y: 2025, m: 3, d: 1 }, { y: 2025, m: 2, d: 1 })).toBe(-28);
  });

  it("parses only real dates", () => {
    expect(parseYmd("2025-02-28T10:00")).toEqual({ y: 2025, m: 2, d: 28 });
    expect(parseYmd("2025-02-30")).toBeNull();
    expect(parseYmd("20250228")).toBeNull();
    expect(parseYmd(42)).toBeNull();
  });
});

describe("calendar day numbers", () => {
  it("round-trip every day across four centuries and count from 1970-01-01", () => {
    expect(dayNumber({ y: 1970, m: 1, d: 1 })).toBe(0);
    expect(dayNumber({ y: 2000, m: 3, d: 1 })).toBe(11_017);
    const first = dayNumber({ y: 1900, m: 1, d: 1 });
    const broken: number[] = [];
    let expected = { y: 1900, m: 1, d: 1 };
    for (let day = first; day < first + 146_097; day += 1) {
      const record = fromDayNumber(day);
      if (dayNumber(record) !== day || ymdKey(record) !== ymdKey(expected)) broken.push(day);
      expected = expected.d < daysInMonth(expected.y, expected.m)
        ? { ...expected, d: expected.d + 1 }
        : expected.m < 12 ? { y: expected.y, m: expected.m + 1, d: 1 } : { y: expected.y + 1, m: 1, d: 1 };
    }
    expect(broken).toEqual([]);
  });

  it("handles years before 100, which Date's constructor would move to the 1900s", () => {
    expect(ymdKey(addDays({ y: 4, m: 2, d: 28 }, 1))).toBe("0004-02-29");
    expect(daysInMonth(100, 2)).toBe(28);
    expect(new Date(toTime({ y: 50, m: 6, d: 1 })).getFullYear()).toBe(50);
    expect(isoDayNumber({ y: 1, m: 1, d: 1 })).toBe(1);
  });
});

describe("daylight-saving days", () => {
  useTimeZone("America/New_York");

  it("count a 23-hour and a 25-hour day as one day each", () => {
    expect(daysBetween({ y: 2025, m: 3, d: 8 }, { y: 2025, m: 3, d: 10 })).toBe(2);
    expect(daysBetween({ y: 2025, m: 11, d: 1 }, { y: 2025, m: 11, d: 3 })).toBe(2);
    expect(ymdKey(addDays({ y: 2025, m: 3, d: 9 }, 1))).toBe("2025-03-10");
    expect(toTime({ y: 2025, m: 3, d: 10 }) - toTime({ y: 2025, m: 3, d: 9 })).toBe(23 * 3_600_000);
    expect(dateKey(weekStart(new Date(2025, 2, 12, 12)))).toBe("2025-03-10");
  });
});
