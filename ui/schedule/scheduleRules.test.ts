import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Todo } from "../model/entities";
import { resetClock, setClock } from "./clock";
import { useTimeZone } from "./testTimeZone";
import {
  clearTodoSchedule,
  normalizeTodoScheduleFields,
  switchTodoScheduleMode,
  validateTodoSchedule,
} from "./scheduleRules";

/** Stored fields as any client may have written them, texts for dates included. */
type StoredFields = Record<string, unknown>;

useTimeZone("Asia/Shanghai");
beforeEach(() => setClock(() => new Date("2025-03-01T09:00:00+08:00").getTime()));
afterEach(resetClock);

const midnight = (key: string) => new Date(`${key}T00:00:00+08:00`).getTime();

function todo(fields: StoredFields): Todo {
  return { id: "t1", name: "跑步", due_date: midnight("2025-03-01"), ...fields } as Todo;
}

const saveNew = (fields: StoredFields, skipLegalHolidays = false) =>
  normalizeTodoScheduleFields(todo(fields), { previous: null, skipLegalHolidays });

describe("validateTodoSchedule", () => {
  it.each<[string, StoredFields, string | null]>([
    ["plain todo", {}, null],
    ["todo without a date", { due_date: null }, null],
    ["cross-day todo", { schedule_mode: "RANGE", end_date: "2025-03-03" }, null],
    ["cross-day end before start", { schedule_mode: "RANGE", end_date: "2025-02-27" }, "跨天待办的结束日期不能早于开始日期"],
    ["cross-day without an end", { schedule_mode: "RANGE", end_date: null }, "跨天待办的结束日期不能早于开始日期"],
    ["repeat without a start", { due_date: null, repeat_type: "DAILY" }, "重复待办必须设置开始日期"],
  ])("%s", (_name, fields, expected) => {
    expect(validateTodoSchedule(todo(fields))).toBe(expected);
  });
});

describe("saving a new todo", () => {
  it("raises a non-overlapping interval to the span and keeps its unit", () => {
    const saved = saveNew({
      schedule_mode: "RANGE",
      is_all_day: true,
      end_date: "2025-03-03",
      end_time: "18:00",
      repeat_type: "CROSS_DAY_SMART",
      repeat_days: 2,
    });
    expect(saved).toMatchObject({
      repeat_days: 3,
      repeat_interval_unit: "DAY",
      end_date: midnight("2025-03-03"),
      end_time: null,
    });
    expect(saveNew({ schedule_mode: "RANGE", end_date: "2025-03-03", repeat_type: "CROSS_DAY_SMART", repeat_days: 2, repeat_interval_unit: "week" }).repeat_days).toBe(2);
  });

  it.each<[string, StoredFields, unknown]>([
    ["clamps a large count", { repeat_type: "CUSTOM", repeat_days: 5000 }, 999],
    ["reads a non-number as 1", { repeat_type: "CUSTOM", repeat_days: "often" }, 1],
    ["drops the count of a daily repeat", { repeat_type: "DAILY", repeat_days: 4 }, null],
    ["starts a new Ebbinghaus todo at stage 0", { repeat_type: "EBBINGHAUS", repeat_days: 4 }, null],
  ])("repeat_days: %s", (_name, fields, expected) => {
    expect(saveNew(fields).repeat_days).toBe(expected);
  });

  it("gives a repeating todo the series model and its preferences", () => {
    const saved = saveNew({ repeat_type: "custom", repeat_days: 2, due_date: "20250301", extra_info: '{"x":1}' }, true);
    expect(saved).toMatchObject({
      repeat_type: "CUSTOM",
      due_date: midnight("2025-03-01"),
      date_type: "TODAY",
      execution_model_version: 2,
      repeat_series_id: "t1",
      series_start_at: midnight("2025-03-01"),
      series_end_at: null,
      repeat_interval_unit: null,
    });
    expect(JSON.parse(saved.extra_info ?? "")).toEqual({
      x: 1,
      todoSchedulePreferences: { skipLegalHolidays: true, repeatSemanticsVersion: 2 },
    });
    expect(saveNew({ repeat_type: "DAILY", extra_info: '{"x":1}' }).extra_info).toBe("{}");
  });

  it.each<[string, StoredFields, StoredFields]>([
    ["end date wins over a count", { repeat_type: "DAILY", repeat_end_date: "2025-03-09", repeat_end_count: 4 }, { repeat_end_date: midnight("2025-03-09"), repeat_end_count: null }],
    ["count rounded down", { repeat_type: "DAILY", repeat_end_count: 4.7 }, { repeat_end_date: null, repeat_end_count: 4 }],
    ["count below 1 is none", { repeat_type: "DAILY", repeat_end_count: 0 }, { repeat_end_count: null }],
    ["one-day todo with an end time ends on its day", { due_time: "09:00", end_time: "10:00", end_date: "2025-03-09" }, { end_date: midnight("2025-03-01") }],
    ["one-day todo without an end time has no end date", { end_date: "2025-03-09" }, { end_date: null }],
    ["no start time, no reminders", { reminders: "ON_TIME" }, { reminders: "" }],
    ["all day, no reminders", { schedule_mode: "RANGE", is_all_day: true, end_date: "2025-03-02", due_time: "09:00", reminders: "ON_TIME" }, { reminders: "" }],
    ["timed todo keeps reminders", { due_time: "09:00", reminders: "ON_TIME" }, { reminders: "ON_TIME" }],
    ["tomorrow", { due_date: "2025-03-02" }, { date_type: "TOMORROW" }],
    ["no repeat", { repeat_type: "NONE", repeat_series_id: "x", series_start_at: 5 }, { execution_model_version: 1, repeat_series_id: null, series_start_at: null }],
  ])("%s", (_name, fields, expected) => {
    expect(saveNew(fields)).toMatchObject(expected);
  });
});

describe("saving an edited todo", () => {
  it("keeps the series it belongs to and its extra settings", () => {
    const stored = todo({
      repeat_type: "DAILY",
      execution_model_version: 2,
      repeat_series_id: "origin",
      series_start_at: midnight("2025-01-01"),
      series_end_at: midnight("2025-12-31"),
      extra_info: '{"y":2}',
    });
    expect(normalizeTodoScheduleFields({ ...stored, due_time: "07:00" }, { previous: stored })).toMatchObject({
      repeat_series_id: "origin",
      series_start_at: midnight("2025-01-01"),
      series_end_at: midnight("2025-12-31"),
      extra_info: '{"y":2}',
    });
  });

  it("keeps the Ebbinghaus stage while the todo stays on the curve", () => {
    const stored = todo({ repeat_type: "EBBINGHAUS", repeat_days: 2, execution_model_version: 2 });
    expect(normalizeTodoScheduleFields({ ...stored, due_time: "07:00" }, { previous: stored }).repeat_days).toBe(2);
    const fromCustom = todo({ repeat_type: "CUSTOM", repeat_days: 5 });
    expect(normalizeTodoScheduleFields({ ...fromCustom, repeat_type: "EBBINGHAUS" }, { previous: fromCustom }).repeat_days).toBeNull();
  });
});

describe("clearing and switching", () => {
  const repeating = todo({
    due_time: "09:00",
    end_time: "10:00",
    end_date: midnight("2025-03-01"),
    reminders: "ON_TIME",
    repeat_type: "CUSTOM",
    repeat_days: 3,
    repeat_end_count: 4,
  });

  it("clears every schedule field", () => {
    expect(clearTodoSchedule({ ...repeating, schedule_mode: "RANGE", is_all_day: true })).toEqual({
      ...repeating,
      due_date: null,
      due_time: null,
      end_date: null,
      end_time: null,
      reminders: "",
      repeat_type: "NONE",
      repeat_days: null,
      repeat_interval_unit: null,
      repeat_end_date: null,
      repeat_end_count: null,
      date_type: "NO_DATE",
      schedule_mode: "DATE",
      is_all_day: false,
    });
  });

  it("switching to cross-day starts all day on a one-day span without a repeat", () => {
    const switched = switchTodoScheduleMode({ ...repeating, end_date: null }, "RANGE");
    expect(switched).toMatchObject({
      schedule_mode: "RANGE",
      is_all_day: true,
      end_date: midnight("2025-03-01"),
      repeat_type: "NONE",
      repeat_days: null,
      repeat_end_count: null,
      reminders: "",
    });
  });

  it("switching to one day drops all day and the end time", () => {
    const range = { ...repeating, schedule_mode: "RANGE", is_all_day: true, end_date: midnight("2025-03-04") };
    expect(switchTodoScheduleMode(range, "DATE")).toMatchObject({
      schedule_mode: "DATE",
      is_all_day: false,
      end_time: null,
      repeat_type: "NONE",
      reminders: "ON_TIME",
    });
    expect(switchTodoScheduleMode(range, "RANGE")).toBe(range);
  });
});
