import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Todo } from "../model/entities";
import { resetClock, setClock } from "./clock";
import {
  formatDateLabel,
  formatLocalDateLabel,
  formatTodoDateLabel,
  formatTodoDue,
  formatTodoRepeat,
  formatTodoSchedule,
  getCompactDayOfWeekText,
  getDayOfWeekText,
} from "./labels";

/** Stored fields as any client may have written them, texts for dates included. */
type StoredFields = Record<string, unknown>;

// Today is Monday 2025-03-10 in these tests.
beforeEach(() => setClock(() => new Date(2025, 2, 10, 9, 0).getTime()));
afterEach(resetClock);

function todo(fields: StoredFields): Todo {
  return { id: "t1", ...fields } as Todo;
}

describe("weekday and date texts", () => {
  it("names weekdays Monday first and nothing outside 1 to 7", () => {
    expect([1, 7, 0, 8].map(getDayOfWeekText)).toEqual(["周一", "周日", "", ""]);
    expect([1, 6, 7, 9].map(getCompactDayOfWeekText)).toEqual(["一", "六", "日", ""]);
  });

  it("writes records in full or as year and month", () => {
    expect(formatLocalDateLabel({ y: 2025, m: 3, d: 9 })).toBe("2025年3月9日");
    expect(formatLocalDateLabel({ y: 2025, m: 3, d: 9 }, "yyyy/MM")).toBe("2025/03");
  });

  it.each<[string, string]>([
    ["2025-03-09", "3月9日"],
    ["2025-12-31", "12月31日"],
    ["2024-12-31", "2024年12月31日"],
    ["2026-01-01", "2026年1月1日"],
  ])("%s in the current year or not: %s", (key, expected) => {
    expect(formatDateLabel(key)).toBe(expected);
    expect(formatTodoDateLabel(key)).toBe(expected);
  });

  it("leaves texts that are not plain date keys alone", () => {
    expect(formatTodoDateLabel("2025-03-09T10:00")).toBe("2025-03-09T10:00");
    expect(formatTodoDateLabel("明天")).toBe("明天");
    expect(formatDateLabel(null)).toBe("");
  });
});

describe("formatTodoDue", () => {
  it.each<[string, StoredFields, string]>([
    ["no date", {}, "无日期"],
    ["today with a time", { due_date: "2025-03-10", due_time: "09:30" }, "今天 09:30"],
    ["tomorrow", { due_date: "20250311" }, "明天"],
    ["later this year", { due_date: "2025-03-20", due_time: "18:00" }, "3月20日 18:00"],
    ["another year", { due_date: "2026-01-02" }, "2026年1月2日"],
    ["cross-day todo uses its schedule", { schedule_mode: "RANGE", is_all_day: true, due_date: "2025-03-10", end_date: "2025-03-12" }, "3月10日 - 3月12日"],
  ])("%s", (_name, fields, expected) => {
    expect(formatTodoDue(todo(fields))).toBe(expected);
  });
});

describe("formatTodoSchedule", () => {
  const range = { schedule_mode: "RANGE", due_date: "2025-03-01", end_date: "2025-03-03" };
  it.each<[string, StoredFields, string]>([
    ["no date", {}, "无日期"],
    ["all-day span", { ...range, is_all_day: true, due_time: "09:00" }, "3月1日 - 3月3日"],
    ["all-day single day", { ...range, is_all_day: true, end_date: "2025-03-01" }, "3月1日"],
    ["timed span", { ...range, due_time: "09:00", end_time: "18:00" }, "3月1日 09:00 - 3月3日 18:00"],
    ["span into the next year", { ...range, due_date: "2025-12-31", end_date: "2026-01-02" }, "12月31日 - 2026年1月2日"],
    ["one day with both times", { due_date: "2025-03-01", due_time: "09:00", end_time: "10:00" }, "3月1日 09:00 - 10:00"],
    ["one day with a start time", { due_date: "2025-03-01", due_time: "09:00" }, "3月1日 09:00"],
    ["one day without times", { due_date: "2025-03-01", end_time: "10:00" }, "3月1日"],
  ])("%s", (_name, fields, expected) => {
    expect(formatTodoSchedule(todo(fields))).toBe(expected);
  });
});

describe("formatTodoRepeat", () => {
  const dated = { due_date: "2025-03-09" }; // a Sunday
  it.each<[string, StoredFields, string]>([
    ["none", {}, "不重复"],
    ["none ignores stale ends", { repeat_type: "NONE", repeat_end_count: 3 }, "不重复"],
    ["daily", { repeat_type: "DAILY" }, "每天"],
    ["weekly on the start's weekday", { ...dated, repeat_type: "WEEKLY" }, "每周（周日）"],
    ["weekly without a start", { repeat_type: "WEEKLY" }, "每周"],
    ["monthly", { ...dated, repeat_type: "MONTHLY" }, "每月（9号）"],
    ["yearly", { ...dated, repeat_type: "YEARLY" }, "每年（3月9日）"],
    ["workday ending on a date", { repeat_type: "WORKDAY", repeat_end_date: "2026-01-05" }, "法定工作日，2026年1月5日结束"],
    ["Ebbinghaus", { repeat_type: "EBBINGHAUS", repeat_days: 3 }, "艾宾浩斯记忆"],
    ["custom", { repeat_type: "CUSTOM", repeat_days: 4, repeat_end_date: "2025-04-01" }, "每4天，4月1日结束"],
    ["custom without a count", { repeat_type: "CUSTOM" }, "每1天"],
    ["non-overlapping by months", { repeat_type: "CROSS_DAY_SMART", repeat_days: 1, repeat_interval_unit: "MONTH" }, "每1月（不重叠）"],
    ["overlapping by weeks with a count", { repeat_type: "CROSS_DAY_CUSTOM", repeat_days: 2, repeat_interval_unit: "WEEK", repeat_end_count: 5 }, "每2周（可重叠），共执行5次（含首次）"],
    ["unknown unit reads as days", { repeat_type: "CROSS_DAY_CUSTOM", repeat_days: 2, repeat_interval_unit: "HOUR" }, "每2天（可重叠）"],
  ])("%s", (_name, fields, expected) => {
    expect(formatTodoRepeat(todo(fields))).toBe(expected);
  });
});
