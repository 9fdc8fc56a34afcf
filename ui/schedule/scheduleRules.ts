import type { Todo } from "../model/entities";
import {
  clampRepeatInterval,
  ebbinghausStage,
  isIntervalRepeatType,
  minimumSmartRepeatInterval,
  normalizedIntervalUnit,
  normalizedRepeatType,
  withTodoSchedulePreferences,
} from "./repeat";
import {
  isAllDayCrossDayTodo,
  isCrossDayTodo,
  normalizeTodoDate,
  normalizeTodoTime,
  todoDateTimestamp,
  todoDateType,
  type TodoScheduleMode,
} from "./todoDates";

// The rules that keep a todo's schedule fields consistent whenever the new-todo form, the
// schedule popover or the store saves one.

export const CROSS_DAY_END_BEFORE_START_MESSAGE = "跨天待办的结束日期不能早于开始日期";
export const REPEAT_NEEDS_START_MESSAGE = "重复待办必须设置开始日期";
/** Shown by the popover while repeats are disabled for a todo without a date. */
export const REPEAT_NEEDS_DATE_HINT = "请先选择日期，再设置重复规则";

/** The refusal of a schedule that cannot be saved, or null when it can. */
export function validateTodoSchedule(todo: Todo): string | null {
  const start = normalizeTodoDate(todo.due_date);
  if (isCrossDayTodo(todo)) {
    const end = normalizeTodoDate(todo.end_date);
    if (start === "" || end === "" || end < start) return CROSS_DAY_END_BEFORE_START_MESSAGE;
  }
  if (normalizedRepeatType(todo.repeat_type) !== "NONE" && start === "") {
    return REPEAT_NEEDS_START_MESSAGE;
  }
  return null;
}

const CLEARED_REPEAT = {
  repeat_type: "NONE",
  repeat_days: null,
  repeat_interval_unit: null,
  repeat_end_date: null,
  repeat_end_count: null,
};

/** The todo without any date: every schedule field cleared. */
export function clearTodoSchedule<T extends Todo>(todo: T): T {
  return {
    ...todo,
    ...CLEARED_REPEAT,
    due_date: null,
    due_time: null,
    end_date: null,
    end_time: null,
    reminders: "",
    date_type: "NO_DATE",
    schedule_mode: "DATE",
    is_all_day: false,
  };
}

/**
 * Switching between one-day and cross-day: the repeat starts over (the two kinds offer different
 * repeats); a cross-day todo starts all day and ends on its start at the earliest.
 */
export function switchTodoScheduleMode<T extends Todo>(todo: T, mode: TodoScheduleMode): T {
  const current: TodoScheduleMode = isCrossDayTodo(todo) ? "RANGE" : "DATE";
  if (current === mode) return todo;
  const switched: T = { ...todo, ...CLEARED_REPEAT, schedule_mode: mode };
  if (mode === "RANGE") {
    switched.is_all_day = true;
    if (normalizeTodoDate(todo.end_date) === "") {
      switched.end_date = todoDateTimestamp(todo.due_date);
    }
  } else {
    switched.is_all_day = false;
    switched.end_time = null;
  }
  return withReminderRule(switched);
}

/** Reminders need a start time on a todo that is not all day. */
export function withReminderRule<T extends Todo>(todo: T): T {
  const reminded = normalizeTodoTime(todo.due_time) !== "" && !isAllDayCrossDayTodo(todo);
  return reminded || !todo.reminders ? todo : { ...todo, reminders: "" };
}

function positiveCount(value: unknown): number | null {
  if (value === null || value === undefined || value === "") return null;
  const count = Math.floor(Number(value));
  return Number.isFinite(count) && count >= 1 ? count : null;
}

export interface ScheduleSaveOptions {
  /** The stored todo before this edit; null for a new todo. */
  previous: Todo | null;
  /** The new-todo form's "遇法定节假日顺延" switch, for a new todo with an interval repeat. */
  skipLegalHolidays?: boolean;
}

/**
 * The todo's schedule fields as they are saved: dates as local-midnight timestamps, repeat
 * fields kept only where their type uses them, one way of ending a repeat, and the series
 * fields of the execution model.
 */
export function normalizeTodoScheduleFields<T extends Todo>(
  todo: T,
  options: ScheduleSaveOptions,
): T {
  const type = normalizedRepeatType(todo.repeat_type);
  const repeating = type !== "NONE";
  const crossDay = isCrossDayTodo(todo);
  const dueDate = todoDateTimestamp(todo.due_date);
  const saved: T = {
    ...todo,
    due_date: dueDate,
    repeat_type: type,
    date_type: todoDateType(dueDate),
    // The unit belongs to the cross-day repeats only.
    repeat_interval_unit:
      crossDay && repeating ? normalizedIntervalUnit(todo.repeat_interval_unit) : null,
  };

  if (crossDay) {
    saved.end_date = todoDateTimestamp(todo.end_date);
    if (todo.is_all_day === true) saved.end_time = null;
  } else {
    saved.end_date = normalizeTodoTime(todo.end_time) !== "" ? dueDate : null;
  }

  if (isIntervalRepeatType(type)) {
    const count = clampRepeatInterval(todo.repeat_days);
    const unit = saved.repeat_interval_unit;
    saved.repeat_days =
      type === "CROSS_DAY_SMART"
        ? Math.max(count, minimumSmartRepeatInterval(saved.due_date, saved.end_date, unit))
        : count;
  } else if (
    type === "EBBINGHAUS" &&
    options.previous !== null &&
    normalizedRepeatType(options.previous.repeat_type) === "EBBINGHAUS"
  ) {
    // The stage is the review progress of the series; editing the todo must not restart it.
    const stage = ebbinghausStage(todo);
    saved.repeat_days = stage > 0 ? stage : null;
  } else {
    saved.repeat_days = null;
  }

  const endDate = todoDateTimestamp(todo.repeat_end_date);
  saved.repeat_end_date = endDate;
  saved.repeat_end_count = endDate === null ? positiveCount(todo.repeat_end_count) : null;

  const isNew = options.previous === null;
  if (repeating) {
    saved.execution_model_version = 2;
    saved.repeat_series_id = todo.repeat_series_id || todo.id;
    saved.series_start_at = todoDateTimestamp(todo.series_start_at) ?? dueDate;
    if (isNew) saved.series_end_at = null;
  } else {
    saved.execution_model_version = 1;
    saved.repeat_series_id = null;
    saved.series_start_at = null;
  }
  if (isNew) {
    saved.extra_info = isIntervalRepeatType(type)
      ? withTodoSchedulePreferences(todo.extra_info, options.skipLegalHolidays === true)
      : "{}";
  }
  return withReminderRule(saved);
}
