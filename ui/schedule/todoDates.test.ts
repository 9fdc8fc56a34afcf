import { afterEach, describe, expect, it } from "vitest";
import type { Todo } from "../model/entities";
import { resetClock, setClock } from "./clock";
import { useTimeZone } from "./testTimeZone";
import {
  dayNumberKey,
  inclusiveTodoDayCount,
  isTodoOverdue,
  keyDayNumber,
  localDate,
  normalizeTodoDate,
  normalizeTodoTime,
  scheduledTodoDates,
  todoDateTimestamp,
  todoDateType,
  todoEndTime,
  todoOccursOnDate,
  todoScheduleEndDate,
  todoStartTime,
} from "./todoDates";

/** Stored fields as any client may have written them, texts for dates included. */
type StoredFields = Record<string, unknown>;

// The product's users keep local time at UTC+8; the stored forms below are read there.
useTimeZone("Asia/Shanghai");
afterEach(resetClock);

const at = (key: string, time = "12:00") => new Date(`${key}T${time}:00+08:00`).getTime();
const midnight = (key: string) => at(key, "00:00");

function todo(fields: StoredFields): Todo {
  return { id: "t1", ...fields } as Todo;
}

describe("normalizeTodoDate", () => {
  // 2025-03-01 08:00 at UTC+8 is 2025-03-01T00:00:00Z.
  const instant = Date.UTC(2025, 2, 1, 0, 0, 0);
  it.each<[string, unknown, string]>([
    ["eight-digit text", "20250301", "2025-03-01"],
    ["eight-digit number, not seconds", 20250301, "2025-03-01"],
    ["seconds", instant / 1000, "2025-03-01"],
    ["seconds as text", String(instant / 1000), "2025-03-01"],
    ["milliseconds", instant, "2025-03-01"],
    ["local date-time text", "2025-03-01T08:00:00", "2025-03-01"],
    ["key with more text", "2025-03-01 anything", "2025-03-01"],
    ["key after blanks", "  2025-03-01", "2025-03-01"],
    ["text keeps the day it spells", "2025-03-01T20:00:00Z", "2025-03-01"],
    ["instant late in the UTC day", Date.UTC(2025, 2, 1, 20), "2025-03-02"],
    ["absent", undefined, ""],
    ["null", null, ""],
    ["empty", "", ""],
    ["zero", 0, ""],
    ["free text", "next Tuesday", ""],
    ["impossible eight digits", "20250230", ""],
    ["impossible key", "2025-13-01", ""],
    ["object", { due: 1 }, ""],
    ["beyond four-digit years", 8.64e15, ""],
  ])("%s", (_name, value, expected) => {
    expect(normalizeTodoDate(value)).toBe(expected);
  });

  it("turns keys back into local midnights", () => {
    expect(todoDateTimestamp("20250301")).toBe(midnight("2025-03-01"));
    expect(todoDateTimestamp(at("2025-03-01", "23:30"))).toBe(midnight("2025-03-01"));
    expect(todoDateTimestamp("")).toBeNull();
    expect(localDate("2025-03-01")?.getTime()).toBe(midnight("2025-03-01"));
    expect(localDate("2025-02-30")).toBeNull();
  });

  it("names days that share a slot of the key cache apart", () => {
    // Day numbers 8,192 apart land in the same slot; each must still get its own key.
    const day = keyDayNumber("2025-03-01");
    for (const [offset, key] of [[0, "2025-03-01"], [8192, "2047-08-05"], [-8192, "2002-09-26"], [0, "2025-03-01"]] as const) {
      expect(dayNumberKey(day + offset)).toBe(key);
    }
  });
});

describe("span of the current occurrence", () => {
  const range = (fields: StoredFields) =>
    todo({ schedule_mode: "range", due_date: midnight("2025-03-01"), ...fields });

  it.each<[string, Todo, string, string[]]>([
    ["one-day todo ignores its end date", todo({ due_date: "2025-03-01", end_date: "2025-03-05" }), "2025-03-01", ["2025-03-01"]],
    ["cross-day todo, any case of the mode", range({ end_date: "20250303" }), "2025-03-03", ["2025-03-01", "2025-03-02", "2025-03-03"]],
    ["end before the start reads as one day", range({ end_date: "2025-02-20" }), "2025-03-01", ["2025-03-01"]],
    ["cross-day todo without an end", range({ end_date: null }), "2025-03-01", ["2025-03-01"]],
    ["no due date", todo({ end_date: "2025-03-03" }), "", []],
    ["across a month end", range({ due_date: "2024-02-28", end_date: "2024-03-01" }), "2024-03-01", ["2024-02-28", "2024-02-29", "2024-03-01"]],
  ])("%s", (_name, subject, end, days) => {
    expect(todoScheduleEndDate(subject)).toBe(end);
    expect(scheduledTodoDates(subject)).toEqual(days);
  });

  it("occurs on the days of the current occurrence only", () => {
    const subject = range({ end_date: "2025-03-03", repeat_type: "DAILY" });
    expect(["2025-02-28", "2025-03-01", "2025-03-03", "2025-03-04"].map((key) => todoOccursOnDate(subject, key))).toEqual([
      false,
      true,
      true,
      false,
    ]);
    expect(todoOccursOnDate(todo({}), "2025-03-01")).toBe(false);
  });

  it.each<[unknown, unknown, number]>([
    ["2025-03-01", "2025-03-03", 3],
    ["2025-03-01", "2025-03-01", 1],
    ["2025-03-03", "2025-03-01", 1],
    [null, "2025-03-01", 1],
    ["2024-12-31", "20250101", 2],
    ["2025-01-01", "2026-01-01", 366],
  ])("inclusiveTodoDayCount(%j, %j) = %d", (start, end, count) => {
    expect(inclusiveTodoDayCount(start, end)).toBe(count);
  });
});

describe("times of day", () => {
  const days = ["2025-03-01", "2025-03-02", "2025-03-03"];
  const times = (subject: Todo) => days.map((key) => [todoStartTime(subject, key), todoEndTime(subject, key)]);
  const span = { schedule_mode: "RANGE", due_date: "2025-03-01", end_date: "2025-03-03" };

  it("reads an all-day span as 00:00 to 00:00 on each day", () => {
    const subject = todo({ ...span, is_all_day: true, due_time: "09:00", end_time: "18:00" });
    expect(times(subject)).toEqual([
      ["00:00", "00:00"],
      ["00:00", "00:00"],
      ["00:00", "00:00"],
    ]);
  });

  it("runs a timed span from its start time to its end time across the days", () => {
    const subject = todo({ ...span, is_all_day: false, due_time: "09:00", end_time: "18:00" });
    expect(times(subject)).toEqual([
      ["09:00", "23:59"],
      ["00:00", "23:59"],
      ["00:00", "18:00"],
    ]);
  });

  it.each<[string, StoredFields, string, string]>([
    ["start and end time", { due_time: "09:30", end_time: "10:15" }, "09:30", "10:15"],
    ["start time only", { due_time: "09:30" }, "09:30", "09:30"],
    ["no time", {}, "00:00", "00:00"],
    ["older forms of a time", { due_time: "9:30", end_time: "10:15:00" }, "09:30", "10:15"],
    ["unreadable times", { due_time: "25:00", end_time: "soon" }, "00:00", "00:00"],
  ])("one-day todo, %s", (_name, fields, start, end) => {
    const subject = todo({ due_date: "2025-03-01", ...fields });
    expect([todoStartTime(subject, "2025-03-01"), todoEndTime(subject, "2025-03-01")]).toEqual([start, end]);
  });

  it("normalises stored times", () => {
    expect(normalizeTodoTime("07:05")).toBe("07:05");
    expect(normalizeTodoTime(930)).toBe("");
    expect(normalizeTodoTime("12:60")).toBe("");
  });
});

describe("judged against today", () => {
  const fixToday = (key: string, time = "09:00") => setClock(() => at(key, time));

  it.each<[unknown, string]>([
    [null, "NO_DATE"],
    ["2025-03-10", "TODAY"],
    [midnight("2025-03-11"), "TOMORROW"],
    ["20250312", "CUSTOM"],
    ["2025-03-09", "CUSTOM"],
  ])("todoDateType(%j) = %s", (value, expected) => {
    fixToday("2025-03-10", "23:59");
    expect(todoDateType(value)).toBe(expected);
  });

  it.each<[string, StoredFields, boolean]>([
    ["due yesterday", { due_date: "2025-03-09" }, true],
    ["due today", { due_date: "2025-03-10" }, false],
    ["completed", { due_date: "2025-03-09", is_completed: true }, false],
    ["no due date", {}, false],
    ["span still running", { schedule_mode: "RANGE", due_date: "2025-03-01", end_date: "2025-03-10" }, false],
    ["span ended yesterday", { schedule_mode: "RANGE", due_date: "2025-03-01", end_date: "2025-03-09" }, true],
    ["one-day todo with a later stray end date", { due_date: "2025-03-09", end_date: "2025-03-20" }, true],
  ])("isTodoOverdue: %s", (_name, fields, expected) => {
    fixToday("2025-03-10");
    expect(isTodoOverdue(todo(fields))).toBe(expected);
  });
});
