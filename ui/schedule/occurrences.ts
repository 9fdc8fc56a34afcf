import type { Todo } from "../data/entities";
import { dayNumberTime, fromDayNumber, toTime, ymdKey } from "./dates";
import {
  carriesRepeatSeries,
  fixedRuleStep,
  nextRuleDayNumber,
  readRepeatRule,
  repeatEndCount,
} from "./repeat";
import { isCrossDayTodo, todoDateDayNumber, todoSpanDays } from "./todoDates";

/** Occurrences walked per projection, those before the window included. */
export const MAX_PROJECTED_OCCURRENCES = 10_000;

export interface TodoOccurrence<T extends Todo = Todo> {
  /** The todo with `due_date` (and for a cross-day todo `end_date`) of this occurrence. */
  todo: T;
  startDate: string;
  endDate: string;
  /** 0 for the todo's current occurrence. */
  occurrenceIndex: number;
  /** Todo id, a colon and the start date key: one occurrence wherever records are merged. */
  occurrenceKey: string;
}

/** Last day an occurrence may start: the earlier of `repeat_end_date` and `series_end_at`. */
function seriesLastDay(todo: Todo): number {
  const byDate = todoDateDayNumber(todo.repeat_end_date);
  const bySeries = todoDateDayNumber(todo.series_end_at);
  return Math.min(
    Number.isNaN(byDate) ? Number.POSITIVE_INFINITY : byDate,
    Number.isNaN(bySeries) ? Number.POSITIVE_INFINITY : bySeries,
  );
}

function occurrenceOf<T extends Todo>(
  todo: T,
  crossDay: boolean,
  first: number,
  last: number,
  index: number,
): TodoOccurrence<T> {
  const start = fromDayNumber(first);
  const startDate = ymdKey(start);
  if (!crossDay) {
    return {
      todo: { ...todo, due_date: toTime(start) },
      startDate,
      endDate: startDate,
      occurrenceIndex: index,
      occurrenceKey: `${todo.id}:${startDate}`,
    };
  }
  const end = fromDayNumber(last);
  return {
    todo: { ...todo, due_date: toTime(start), end_date: toTime(end) },
    startDate,
    endDate: ymdKey(end),
    occurrenceIndex: index,
    occurrenceKey: `${todo.id}:${startDate}`,
  };
}

/**
 * The occurrences of a todo that touch the window from `windowStart` to `windowEnd` (date keys,
 * both included), in date order. Only an active series master repeats here; a todo of the
 * single-execution model gets its later occurrences as todos of their own.
 */
export function projectTodoOccurrences<T extends Todo>(
  todo: T,
  windowStart: string,
  windowEnd: string,
): TodoOccurrence<T>[] {
  const span = todoSpanDays(todo);
  const windowFirst = todoDateDayNumber(windowStart);
  const windowLast = todoDateDayNumber(windowEnd);
  if (span === null || !(windowFirst <= windowLast)) return [];
  const crossDay = isCrossDayTodo(todo);
  const extraDays = span.last - span.first;
  // The span exists, so the todo has its due date.
  const repeats = carriesRepeatSeries(todo);
  const rule = repeats ? readRepeatRule(todo) : null;
  const endCount = repeats ? repeatEndCount(todo) : null;
  const occurrenceLimit = endCount === null ? Number.POSITIVE_INFINITY : Math.max(1, endCount);
  const lastStart = repeats ? seriesLastDay(todo) : Number.POSITIVE_INFINITY;

  const occurrences: TodoOccurrence<T>[] = [];
  let day = span.first;
  let index = 0;
  const step = rule === null ? 0 : fixedRuleStep(rule);
  if (step > 0 && day + extraDays < windowFirst) {
    // A rule of equal steps jumps straight to the window. The jump stops where the walk would
    // have stopped (the occurrence bound, the end count, the last start), so it shows exactly
    // what stepping one occurrence at a time shows, without walking years of history.
    const skipped = Math.max(
      0,
      Math.min(
        Math.ceil((windowFirst - extraDays - day) / step),
        MAX_PROJECTED_OCCURRENCES - 1,
        occurrenceLimit - 1,
        Math.floor((lastStart - day) / step),
      ),
    );
    day += skipped * step;
    index += skipped;
  }
  for (; index < MAX_PROJECTED_OCCURRENCES; index += 1) {
    if (day > windowLast) break;
    const last = day + extraDays;
    if (last >= windowFirst) occurrences.push(occurrenceOf(todo, crossDay, day, last, index));
    if (rule === null || index + 1 >= occurrenceLimit) break;
    const next = nextRuleDayNumber(rule, day, index);
    if (next === null || next <= day || next > lastStart) break;
    day = next;
  }
  return occurrences;
}

/**
 * The todo moved on to its next occurrence, or null when the series has none. Times,
 * reminders, series fields and `extra_info` carry over; the completion state starts afresh.
 */
export function advanceTodoOccurrence<T extends Todo>(todo: T, now: number): T | null {
  const span = todoSpanDays(todo);
  const rule = readRepeatRule(todo);
  if (span === null || rule.type === "NONE") return null;
  const count = repeatEndCount(todo);
  if (count !== null && count <= 1) return null;
  const next = nextRuleDayNumber(rule, span.first, 0);
  if (next === null || next <= span.first || next > seriesLastDay(todo)) return null;
  const advanced: T = {
    ...todo,
    due_date: dayNumberTime(next),
    repeat_end_count: count === null ? null : Math.max(0, count - 1),
    is_completed: false,
    completed_at: null,
    status: "active",
    calendar_event_id: null,
    sort_order: 0,
    updated_at: now,
  };
  if (isCrossDayTodo(todo)) advanced.end_date = dayNumberTime(next + span.last - span.first);
  if (rule.type === "EBBINGHAUS") advanced.repeat_days = rule.stage + 1;
  return advanced;
}
