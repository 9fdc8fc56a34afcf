import type { Todo } from "../model/entities";
import { addDays, fromTime, isoDayNumber, ymdKey } from "../schedule/dates";
import { formatDateLabel } from "../schedule/labels";
import { parseTodoReminders } from "../schedule/reminders";
import {
  clampRepeatInterval,
  isIntervalRepeatType,
  minimumSmartRepeatInterval,
  normalizedIntervalUnit,
  normalizedRepeatType,
  type RepeatType,
} from "../schedule/repeat";
import { withReminderRule } from "../schedule/scheduleRules";
import {
  isAllDayCrossDayTodo,
  isCrossDayTodo,
  localDate,
  normalizeTodoDate,
  normalizeTodoTime,
  todoDateTimestamp,
  todoDateType,
} from "../schedule/todoDates";

// The schedule popover's edits of its private copy of a todo, one rule per change, so the copy is
// always one the store may save.

export interface CalendarCell {
  key: string;
  day: number;
  inMonth: boolean;
  isToday: boolean;
  selected: boolean;
  between: boolean;
}

/** 42 days from the Monday on or before the first of the month; start and end marked. */
export function calendarCells(year: number, month: number, today: string, start: string, end: string): CalendarCell[] {
  const first = { y: year, m: month, d: 1 };
  let day = addDays(first, 1 - isoDayNumber(first));
  const cells: CalendarCell[] = [];
  for (let index = 0; index < 42; index += 1) {
    const key = ymdKey(day);
    cells.push({
      key,
      day: day.d,
      inMonth: day.m === month,
      isToday: key === today,
      selected: key === start || (end !== "" && key === end),
      between: start !== "" && end !== "" && key > start && key < end,
    });
    day = addDays(day, 1);
  }
  return cells;
}

/** The month the date page opens on: the todo's start, else today's. */
export function openingMonth(todo: Todo, now: number): { year: number; month: number } {
  const start = normalizeTodoDate(todo.due_date);
  const date = start !== "" ? localDate(start) : null;
  const at = date ? fromTime(date.getTime()) : fromTime(now);
  return { year: at.y, month: at.m };
}

export function shiftMonth(at: { year: number; month: number }, by: number): { year: number; month: number } {
  const index = at.year * 12 + (at.month - 1) + by;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

/** A day picked on a one-day todo: the due date; the end date follows only with an end time. */
export function pickSingleDay(todo: Todo, key: string): Todo {
  const at = todoDateTimestamp(key);
  return {
    ...todo,
    due_date: at,
    end_date: normalizeTodoTime(todo.end_time) !== "" ? at : null,
    date_type: todoDateType(key),
  };
}

/**
 * A day picked for a cross-day todo's start or end. The end never lies before the start: a new
 * start moves an earlier end along, and an end picked before the start becomes the start.
 */
export function pickRangeDay(todo: Todo, key: string, field: "start" | "end"): Todo {
  const start = normalizeTodoDate(todo.due_date);
  const end = normalizeTodoDate(todo.end_date);
  if (field === "start") {
    return {
      ...todo,
      due_date: todoDateTimestamp(key),
      end_date: todoDateTimestamp(end === "" || end < key ? key : end),
      date_type: todoDateType(key),
    };
  }
  if (start === "") {
    return { ...todo, due_date: todoDateTimestamp(key), end_date: todoDateTimestamp(key), date_type: todoDateType(key) };
  }
  return { ...todo, end_date: todoDateTimestamp(key < start ? start : key) };
}

/** The all-day switch: on drops the times and the reminders that need them. */
export function setAllDay(todo: Todo, allDay: boolean): Todo {
  if (!allDay) return { ...todo, is_all_day: false };
  return withReminderRule({ ...todo, is_all_day: true, due_time: null, end_time: null });
}

/** A start or end time typed on the time page; "" clears it. */
export function setTime(todo: Todo, field: "due_time" | "end_time", value: string): Todo {
  const time = value === "" ? null : value;
  const next: Todo = { ...todo, [field]: time };
  if (field === "end_time" && time !== null && !isCrossDayTodo(todo) && normalizeTodoDate(todo.end_date) === "") {
    next.end_date = todoDateTimestamp(todo.due_date);
  }
  if (field === "end_time" && time === null && !isCrossDayTodo(todo)) next.end_date = null;
  return withReminderRule(next);
}

/** "清除时间": both times and the reminders go. */
export function clearTimes(todo: Todo): Todo {
  return { ...todo, due_time: null, end_time: null, end_date: isCrossDayTodo(todo) ? todo.end_date : null, reminders: "" };
}

/** A repeat type chosen; the interval types start from their stored or smallest sound count. */
export function chooseRepeat(todo: Todo, type: RepeatType): Todo {
  if (type === "NONE") {
    return { ...todo, repeat_type: "NONE", repeat_days: null, repeat_interval_unit: null, repeat_end_date: null, repeat_end_count: null };
  }
  const next: Todo = { ...todo, repeat_type: type };
  if (isIntervalRepeatType(type)) {
    const interval = isIntervalRepeatType(normalizedRepeatType(todo.repeat_type)) ? clampRepeatInterval(todo.repeat_days) : 1;
    next.repeat_days = interval;
    if (isCrossDayTodo(todo)) next.repeat_interval_unit = normalizedIntervalUnit(todo.repeat_interval_unit);
    return withSmartMinimum(next);
  }
  next.repeat_days = type === "EBBINGHAUS" && normalizedRepeatType(todo.repeat_type) === "EBBINGHAUS" ? todo.repeat_days : null;
  next.repeat_interval_unit = null;
  return next;
}

/** A non-overlapping repeat never starts again before the current span has ended. */
export function withSmartMinimum(todo: Todo): Todo {
  if (normalizedRepeatType(todo.repeat_type) !== "CROSS_DAY_SMART") return todo;
  const minimum = minimumSmartRepeatInterval(todo.due_date, todo.end_date, todo.repeat_interval_unit);
  return { ...todo, repeat_days: Math.max(clampRepeatInterval(todo.repeat_days), minimum) };
}

export type RepeatEndMode = "never" | "date" | "count";

export function repeatEndMode(todo: Todo): RepeatEndMode {
  if (normalizeTodoDate(todo.repeat_end_date) !== "") return "date";
  if (todo.repeat_end_count !== null && todo.repeat_end_count !== undefined) return "count";
  return "never";
}

/** Switching how a repeat ends proposes an end: the start date, or 10 times. */
export function setRepeatEndMode(todo: Todo, mode: RepeatEndMode): Todo {
  if (mode === "never") return { ...todo, repeat_end_date: null, repeat_end_count: null };
  if (mode === "date") {
    const current = normalizeTodoDate(todo.repeat_end_date);
    return { ...todo, repeat_end_count: null, repeat_end_date: todoDateTimestamp(current || normalizeTodoDate(todo.due_date)) };
  }
  const count = Math.floor(Number(todo.repeat_end_count));
  return { ...todo, repeat_end_date: null, repeat_end_count: Number.isFinite(count) && count >= 1 ? count : 10 };
}

/** An end date typed for the repeat; one before the start is taken as the start. */
export function setRepeatEndDate(todo: Todo, key: string): Todo {
  const start = normalizeTodoDate(todo.due_date);
  const end = start !== "" && key < start ? start : key;
  return { ...todo, repeat_end_count: null, repeat_end_date: todoDateTimestamp(end) };
}

export function setRepeatEndCount(todo: Todo, count: unknown): Todo {
  const value = Math.floor(Number(count));
  return { ...todo, repeat_end_date: null, repeat_end_count: Number.isFinite(value) && value >= 1 ? value : 1 };
}

// ---- Summaries on the date page ----

export function timeSummary(todo: Todo): string {
  if (isAllDayCrossDayTodo(todo)) return "仅日期（全天）";
  const start = normalizeTodoTime(todo.due_time);
  const end = normalizeTodoTime(todo.end_time);
  if (start === "") return "未设置";
  return end !== "" ? `${start} – ${end}` : start;
}

export function repeatEndSummary(todo: Todo): string {
  const mode = repeatEndMode(todo);
  if (mode === "count") return `${todo.repeat_end_count} 次后`;
  if (mode === "date") return formatDateLabel(normalizeTodoDate(todo.repeat_end_date));
  return "永不";
}

/** Reminders are offered only for a todo with a start time that is not all day. */
export function canRemind(todo: Todo): boolean {
  return normalizeTodoTime(todo.due_time) !== "" && !isAllDayCrossDayTodo(todo);
}

export function reminderMinutes(todo: Todo): string[] {
  return parseTodoReminders(todo.reminders);
}
