import type { Todo } from "../model/entities";
import { dayNumberTime } from "./dates";
import { seekOccurrence } from "./occurrenceSeek";
import {
  carriesRepeatSeries,
  nextRuleDayNumber,
  readRepeatRule,
  type RepeatRule,
  repeatEndCount,
} from "./repeat";
import { dayNumberKey, isCrossDayTodo, todoDateDayNumber, todoSpanDays } from "./todoDates";

/** Occurrences walked per projection, those before the window included. */
export const MAX_PROJECTED_OCCURRENCES = 10_000;

export interface TodoOccurrence<T extends Todo = Todo> {
  /** The todo with `due_date` (and for a cross-day todo `end_date`) of this occurrence. */
  readonly todo: T;
  readonly startDate: string;
  readonly endDate: string;
  /** 0 for the todo's current occurrence. */
  readonly occurrenceIndex: number;
  /** Todo id, a colon and the start date key: one occurrence wherever records are merged. */
  readonly occurrenceKey: string;
}

/**
 * One projected occurrence. It holds its days and makes its todo copy, date keys and occurrence
 * key when they are read: calendar screens project every todo over years on every change of the
 * document, many readers need only some of them (counting, placing in a grid, merging with
 * execution records), and making them all up front was most of the cost of a projection. The
 * copy is taken from the todo as it is when first read; records of the document are replaced
 * whole on every change, never edited in place.
 *
 * Everything but `occurrenceIndex` is read through the prototype: spreading an occurrence
 * (`{ ...occurrence }`) leaves it out, so build new records by naming the fields.
 * `JSON.stringify` includes it all.
 */
class ProjectedOccurrence<T extends Todo> implements TodoOccurrence<T> {
  readonly occurrenceIndex: number;
  readonly #source: T;
  readonly #firstDay: number;
  readonly #lastDay: number;
  #copy: T | undefined;
  #key: string | undefined;

  constructor(source: T, firstDay: number, lastDay: number, index: number) {
    this.occurrenceIndex = index;
    this.#source = source;
    this.#firstDay = firstDay;
    this.#lastDay = lastDay;
    this.#copy = undefined;
    this.#key = undefined;
  }

  get startDate(): string {
    return dayNumberKey(this.#firstDay);
  }

  get endDate(): string {
    return dayNumberKey(this.#lastDay);
  }

  get occurrenceKey(): string {
    if (this.#key === undefined) this.#key = `${this.#source.id}:${this.startDate}`;
    return this.#key;
  }

  get todo(): T {
    if (this.#copy === undefined) {
      const source = this.#source;
      const copy: T = { ...source, due_date: dayNumberTime(this.#firstDay) };
      if (isCrossDayTodo(source)) copy.end_date = dayNumberTime(this.#lastDay);
      this.#copy = copy;
    }
    return this.#copy;
  }

  toJSON(): TodoOccurrence<T> {
    return {
      todo: this.todo,
      startDate: this.startDate,
      endDate: this.endDate,
      occurrenceIndex: this.occurrenceIndex,
      occurrenceKey: this.occurrenceKey,
    };
  }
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

// The days of the last two window keys read. Screens project every todo of the document over
// one window in turn, so its two keys are read once per window instead of once per todo.
const recentWindowKeys = ["", ""];
const recentWindowDays = [Number.NaN, Number.NaN];

function windowDayNumber(key: string): number {
  if (key === recentWindowKeys[0]) return recentWindowDays[0];
  if (key === recentWindowKeys[1]) return recentWindowDays[1];
  const day = todoDateDayNumber(key);
  if (typeof key === "string") {
    recentWindowKeys[1] = recentWindowKeys[0];
    recentWindowDays[1] = recentWindowDays[0];
    recentWindowKeys[0] = key;
    recentWindowDays[0] = day;
  }
  return day;
}

interface SeriesRule {
  /** Null for a todo that does not repeat here: it has only its current occurrence. */
  rule: RepeatRule | null;
  /** The last occurrence index the walk may reach: the bound, or the end count. */
  lastIndex: number;
}

// The repeat rule of each todo read so far. Screens project every todo of the document on every
// change of it, and reading the rule's fields was a good share of a projection; records are
// replaced whole on every change, never edited in place, so a record's rule never changes. Only
// fields that read the same in every time zone are kept: dates are read afresh each time.
const seriesRules = new WeakMap<Todo, SeriesRule>();

const NOT_REPEATING: SeriesRule = { rule: null, lastIndex: 0 };

function seriesRuleOf(todo: Todo): SeriesRule {
  const known = seriesRules.get(todo);
  if (known !== undefined) return known;
  let read = NOT_REPEATING;
  if (carriesRepeatSeries(todo)) {
    const endCount = repeatEndCount(todo);
    const count = endCount === null ? MAX_PROJECTED_OCCURRENCES : Math.max(1, endCount);
    read = { rule: readRepeatRule(todo), lastIndex: Math.min(MAX_PROJECTED_OCCURRENCES, count) - 1 };
  }
  seriesRules.set(todo, read);
  return read;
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
  const windowFirst = windowDayNumber(windowStart);
  const windowLast = windowDayNumber(windowEnd);
  if (span === null || !(windowFirst <= windowLast)) return [];
  const extraDays = span.last - span.first;
  // The span exists, so the todo has its due date.
  const { rule, lastIndex } = seriesRuleOf(todo);
  const lastStart = rule === null ? Number.POSITIVE_INFINITY : seriesLastDay(todo);

  let day = span.first;
  let index = 0;
  // The first occurrence whose last day reaches the window starts on or after this day.
  const target = windowFirst - extraDays;
  if (day < target) {
    if (rule === null) return [];
    const reached = seekOccurrence(rule, { day, index }, target, { lastIndex, lastStart });
    if (reached === null) return [];
    ({ day, index } = reached);
  }

  const occurrences: TodoOccurrence<T>[] = [];
  while (day <= windowLast) {
    occurrences.push(new ProjectedOccurrence(todo, day, day + extraDays, index));
    if (rule === null || index >= lastIndex) break;
    const next = nextRuleDayNumber(rule, day, index);
    if (next === null || next <= day || next > lastStart) break;
    day = next;
    index += 1;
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
