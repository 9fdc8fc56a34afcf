import { describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  addYears,
  dateKey,
  daysBetween,
  isoDayNumber,
  parseYmd,
  timestamp,
  weekStart,
  weekStartDate,
  ymdKey,
} from "./dates";

describe("timestamp", () => {
  it.each<[unknown, number]>([
    [undefined, 0],
    [null, 0],
    ["", 0],
    [1_700_000_000, 1_700_000_000_000],
    [1_700_000_000_000, 1_700_000_000_000],
    ["1700000000", 1_700_000_000_000],
    ["2024-01-02T03:04:05Z", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["not a date", 0],
    [Number.NaN, 0],
    [{}, 0],
  ])("%j reads as %d", (input, expected) => {
    expect(timestamp(input)).toBe(expected);
  });
});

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
