import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Todo } from "../model/entities";
import { resetClock, setClock } from "../schedule/clock";
import { formatTodoRepeat } from "../schedule/labels";
import { normalizeTodoScheduleFields, switchTodoScheduleMode } from "../schedule/scheduleRules";
import { useTimeZone } from "../schedule/testTimeZone";
import { normalizeTodoDate } from "../schedule/todoDates";
import {
  calendarCells,
  chooseRepeat,
  pickRangeDay,
  pickSingleDay,
  repeatEndSummary,
  setRepeatEndCount,
  setRepeatEndMode,
  setTime,
  timeSummary,
} from "./scheduleDraft";

useTimeZone("Asia/Shanghai");
beforeEach(() => setClock(() => Date.UTC(2025, 2, 1, 2)));
afterEach(() => resetClock());

const base: Todo = { id: "t", name: "t", schedule_mode: "DATE", repeat_type: "NONE", reminders: "" };
const keys = (todo: Todo) => [normalizeTodoDate(todo.due_date), normalizeTodoDate(todo.end_date)];

describe("the popover's calendar", () => {
  it("lays 42 days from the Monday on or before the first, marking the span", () => {
    const cells = calendarCells(2025, 3, "2025-03-01", "2025-03-05", "2025-03-07");
    expect(cells).toHaveLength(42);
    expect(cells[0]).toMatchObject({ key: "2025-02-24", inMonth: false });
    expect(cells.filter((cell) => cell.selected).map((cell) => cell.key)).toEqual(["2025-03-05", "2025-03-07"]);
    expect(cells.filter((cell) => cell.between).map((cell) => cell.key)).toEqual(["2025-03-06"]);
    expect(cells.find((cell) => cell.isToday)?.key).toBe("2025-03-01");
  });
});

describe("days picked", () => {
  it("keeps a cross-day end on or after its start", () => {
    const range = switchTodoScheduleMode(base, "RANGE");
    const started = pickRangeDay(range, "2025-03-05", "start");
    expect(keys(started)).toEqual(["2025-03-05", "2025-03-05"]);
    // An end picked before the start stays on the start.
    expect(keys(pickRangeDay(started, "2025-03-03", "end"))).toEqual(["2025-03-05", "2025-03-05"]);
    const spanned = pickRangeDay(started, "2025-03-09", "end");
    // A later start moves the end along.
    expect(keys(pickRangeDay(spanned, "2025-03-12", "start"))).toEqual(["2025-03-12", "2025-03-12"]);
  });

  it.each<[string, Partial<Todo>, string | null]>([
    ["without an end time", {}, null],
    ["with an end time", { due_time: "09:00", end_time: "10:00" }, "2025-03-02"],
  ])("a one-day pick %s", (_name, fields, end) => {
    const picked = pickSingleDay({ ...base, ...fields }, "2025-03-02");
    expect(normalizeTodoDate(picked.due_date)).toBe("2025-03-02");
    expect(picked.end_date === null ? null : normalizeTodoDate(picked.end_date)).toBe(end);
    expect(picked.date_type).toBe("TOMORROW");
  });

  it("drops reminders with the start time", () => {
    const timed = { ...pickSingleDay(base, "2025-03-02"), due_time: "09:00", reminders: "ON_TIME" };
    expect(setTime(timed, "due_time", "").reminders).toBe("");
    expect(timeSummary(setTime(timed, "end_time", "10:30"))).toBe("09:00 – 10:30");
  });
});

describe("repeats and their end", () => {
  it("saves a daily repeat ending after 5 times", () => {
    let draft = chooseRepeat(pickSingleDay(base, "2025-03-01"), "DAILY");
    draft = setRepeatEndMode(draft, "count");
    expect(draft.repeat_end_count).toBe(10);
    draft = setRepeatEndCount(draft, 5);
    expect(repeatEndSummary(draft)).toBe("5 次后");
    const saved = normalizeTodoScheduleFields(draft, { previous: base });
    expect(saved).toMatchObject({ repeat_type: "DAILY", repeat_end_count: 5, repeat_end_date: null, execution_model_version: 2, repeat_series_id: "t" });
    expect(formatTodoRepeat(saved)).toBe("每天，共执行5次（含首次）");
  });

  it("proposes the start as the end date, and ending by date drops the count", () => {
    const draft = setRepeatEndMode(setRepeatEndCount(chooseRepeat(pickSingleDay(base, "2025-03-04"), "WEEKLY"), 3), "date");
    expect([normalizeTodoDate(draft.repeat_end_date), draft.repeat_end_count]).toEqual(["2025-03-04", null]);
  });

  it("raises a non-overlapping interval to the span and resets the repeat on a mode switch", () => {
    const range = pickRangeDay(pickRangeDay(switchTodoScheduleMode(base, "RANGE"), "2025-03-01", "start"), "2025-03-03", "end");
    const smart = chooseRepeat(range, "CROSS_DAY_SMART");
    expect([smart.repeat_days, smart.repeat_interval_unit]).toEqual([3, "DAY"]);
    expect(switchTodoScheduleMode(smart, "DATE")).toMatchObject({ repeat_type: "NONE", repeat_days: null });
  });
});
