import type { Todo } from "../model/entities";
import { isPlainObject, parseJsonObject } from "../model/json";
import { statusOf, upperText } from "../model/status";
import { addMonths, dayNumber, fromDayNumber } from "./dates";
import { nextWorkdayOrSameNumber } from "./restDays";
import {
  dayNumberKey,
  inclusiveTodoDayCount,
  keyDayNumber,
  normalizeTodoDate,
  todoStartDate,
  usesSeriesExecution,
} from "./todoDates";

export type RepeatType =
  | "NONE"
  | "DAILY"
  | "WEEKLY"
  | "MONTHLY"
  | "YEARLY"
  | "WORKDAY"
  | "EBBINGHAUS"
  | "CUSTOM"
  | "CROSS_DAY_SMART"
  | "CROSS_DAY_CUSTOM";

export interface RepeatTypeOption {
  value: RepeatType;
  /** Text in the repeat picker. */
  label: string;
  /** Text of the same choice in the new-todo form. */
  formLabel: string;
  /** Small line under the choice in the schedule popover. */
  description: string;
}

export const REPEAT_TYPE_OPTIONS: readonly RepeatTypeOption[] = [
  { value: "NONE", label: "不重复", formLabel: "不重复", description: "只安排这一次" },
  { value: "DAILY", label: "每天", formLabel: "每天", description: "每天自动生成" },
  { value: "WEEKLY", label: "每周", formLabel: "每周", description: "每周同一天" },
  { value: "MONTHLY", label: "每月", formLabel: "每月", description: "每月同一天" },
  { value: "YEARLY", label: "每年", formLabel: "每年", description: "每年同一天" },
  { value: "WORKDAY", label: "法定工作日", formLabel: "法定工作日", description: "跳过法定休息日" },
  {
    value: "EBBINGHAUS",
    label: "艾宾浩斯记忆",
    formLabel: "艾宾浩斯记忆",
    description: "按记忆曲线复习",
  },
  {
    value: "CUSTOM",
    label: "自定义",
    formLabel: "自定义重复",
    description: "自定义间隔与结束方式",
  },
  {
    value: "CROSS_DAY_SMART",
    label: "顺延重复",
    formLabel: "重复且不重叠",
    description: "下一次从本次结束后开始",
  },
  {
    value: "CROSS_DAY_CUSTOM",
    label: "自定义重复",
    formLabel: "自定义重复（可重叠）",
    description: "允许不同周期相互重叠",
  },
];

/** Repeat types offered for a one-day todo. */
export const SINGLE_DAY_REPEAT_TYPES: readonly RepeatType[] = [
  "NONE",
  "DAILY",
  "WEEKLY",
  "MONTHLY",
  "YEARLY",
  "WORKDAY",
  "EBBINGHAUS",
  "CUSTOM",
];

/** Repeat types offered for a cross-day todo. */
export const CROSS_DAY_REPEAT_TYPES: readonly RepeatType[] = [
  "NONE",
  "CROSS_DAY_SMART",
  "CROSS_DAY_CUSTOM",
];

/** The types whose `repeat_days` is an interval count. */
export const INTERVAL_REPEAT_TYPES: readonly RepeatType[] = [
  "CUSTOM",
  "CROSS_DAY_SMART",
  "CROSS_DAY_CUSTOM",
];

const REPEAT_TYPES = new Set<string>(REPEAT_TYPE_OPTIONS.map((option) => option.value));

export function normalizedRepeatType(value: unknown): RepeatType {
  // Stored types are nearly always in capitals already; projections ask for every todo.
  if (typeof value === "string" && REPEAT_TYPES.has(value)) return value as RepeatType;
  const type = upperText(value);
  return REPEAT_TYPES.has(type) ? (type as RepeatType) : "NONE";
}

export function isIntervalRepeatType(type: RepeatType): boolean {
  return INTERVAL_REPEAT_TYPES.includes(type);
}

export type IntervalUnit = "DAY" | "WEEK" | "MONTH" | "YEAR";

export const INTERVAL_UNIT_OPTIONS: readonly { value: IntervalUnit; label: string }[] = [
  { value: "DAY", label: "天" },
  { value: "WEEK", label: "周" },
  { value: "MONTH", label: "月" },
  { value: "YEAR", label: "年" },
];

export function normalizedIntervalUnit(value: unknown): IntervalUnit {
  if (value === "DAY" || value === "WEEK" || value === "MONTH" || value === "YEAR") return value;
  const unit = upperText(value);
  return unit === "WEEK" || unit === "MONTH" || unit === "YEAR" ? unit : "DAY";
}

export function intervalUnitLabel(unit: unknown): string {
  const value = normalizedIntervalUnit(unit);
  return INTERVAL_UNIT_OPTIONS.find((option) => option.value === value)?.label ?? "天";
}

/** Days between Ebbinghaus reviews, by stage. */
export const EBBINGHAUS_INTERVALS: readonly number[] = [1, 2, 4, 7, 15, 30];

export const MIN_REPEAT_INTERVAL = 1;
export const MAX_REPEAT_INTERVAL = 999;

/** An interval count clamped to 1 to 999; anything that is not a number reads as 1. */
export function clampRepeatInterval(value: unknown): number {
  const count = Math.floor(Number(value));
  if (!Number.isFinite(count)) return MIN_REPEAT_INTERVAL;
  return Math.min(MAX_REPEAT_INTERVAL, Math.max(MIN_REPEAT_INTERVAL, count));
}

/** Review steps an Ebbinghaus todo has already taken (0 when absent or unreadable). */
export function ebbinghausStage(todo: Todo): number {
  const stage = Math.floor(Number(todo.repeat_days ?? 0));
  return Number.isFinite(stage) && stage > 0 ? stage : 0;
}

/** Occurrences still to run, the current one included; null when no count is set. */
export function repeatEndCount(todo: Todo): number | null {
  const value: unknown = todo.repeat_end_count;
  if (value === null || value === undefined || value === "") return null;
  const count = Math.floor(Number(value));
  return Number.isFinite(count) ? count : null;
}

// Answers of `readSkipLegalHolidays` by text. Projections read the switch of every interval
// repeat on every change of the document, parsing the JSON each time was a large share of their
// cost, and most todos share a handful of texts. Cleared whole when it grows past the limit.
const SKIP_CACHE_LIMIT = 4096;
const skipByText = new Map<string, boolean>();

export function readSkipLegalHolidays(extraInfo: unknown): boolean {
  if (typeof extraInfo !== "string") return false;
  // Without the member's name, plain or escaped, the text cannot turn the switch on.
  if (!extraInfo.includes("skipLegalHolidays") && !extraInfo.includes("\\")) return false;
  const known = skipByText.get(extraInfo);
  if (known !== undefined) return known;
  const preferences = parseJsonObject(extraInfo).todoSchedulePreferences;
  const skip = isPlainObject(preferences) && preferences.skipLegalHolidays === true;
  if (skipByText.size >= SKIP_CACHE_LIMIT) skipByText.clear();
  skipByText.set(extraInfo, skip);
  return skip;
}

/** `extra_info` with its schedule preferences replaced; every other member is kept. */
export function withTodoSchedulePreferences(
  extraInfo: unknown,
  skipLegalHolidays: boolean,
): string {
  const extra = parseJsonObject(extraInfo);
  extra.todoSchedulePreferences = { skipLegalHolidays, repeatSemanticsVersion: 2 };
  return JSON.stringify(extra);
}

/** `count` steps of `unit` from a calendar day number; month and year steps clamp the day. */
export function addDateNumber(day: number, count: number, unit: IntervalUnit): number {
  switch (unit) {
    case "DAY":
      return day + count;
    case "WEEK":
      return day + 7 * count;
    case "MONTH":
      return dayNumber(addMonths(fromDayNumber(day), count));
    case "YEAR":
      return dayNumber(addMonths(fromDayNumber(day), 12 * count));
  }
}

/** The date key `count` units later; "" when the key is not a date. */
export function addDate(key: string, count: number, unit: unknown): string {
  const day = keyDayNumber(key);
  if (!Number.isFinite(day)) return "";
  const steps = Math.trunc(Number(count)) || 0;
  return dayNumberKey(addDateNumber(day, steps, normalizedIntervalUnit(unit)));
}

/**
 * Smallest interval count (1 to 999) whose step carries the start past the span's last day, so
 * that a non-overlapping cross-day repeat never begins before the previous occurrence ended.
 */
export function minimumSmartRepeatInterval(start: unknown, end: unknown, unit: unknown): number {
  const startKey = normalizeTodoDate(start);
  if (startKey === "") return MIN_REPEAT_INTERVAL;
  const first = keyDayNumber(startKey);
  const dayAfterSpan = first + inclusiveTodoDayCount(start, end);
  const stepUnit = normalizedIntervalUnit(unit);
  for (let count = MIN_REPEAT_INTERVAL; count <= MAX_REPEAT_INTERVAL; count += 1) {
    if (addDateNumber(first, count, stepUnit) >= dayAfterSpan) return count;
  }
  return MAX_REPEAT_INTERVAL;
}

/**
 * What the next-date rule needs of a todo, read once: reading `extra_info` is JSON parsing, too
 * slow to repeat on every step of a long projection.
 */
export interface RepeatRule {
  type: RepeatType;
  interval: number;
  unit: IntervalUnit;
  skipLegalHolidays: boolean;
  stage: number;
}

export function readRepeatRule(todo: Todo): RepeatRule {
  const type = normalizedRepeatType(todo.repeat_type);
  const interval = isIntervalRepeatType(type) ? clampRepeatInterval(todo.repeat_days) : 1;
  return {
    type,
    interval,
    unit: type === "CUSTOM" ? "DAY" : normalizedIntervalUnit(todo.repeat_interval_unit),
    skipLegalHolidays:
      (type === "CUSTOM" || type === "CROSS_DAY_CUSTOM") && readSkipLegalHolidays(todo.extra_info),
    stage: type === "EBBINGHAUS" ? ebbinghausStage(todo) : 0,
  };
}

/** Next occurrence's first day after `day` (the occurrence with index `index`), or null. */
export function nextRuleDayNumber(rule: RepeatRule, day: number, index: number): number | null {
  switch (rule.type) {
    case "DAILY":
      return day + 1;
    case "WEEKLY":
      return day + 7;
    case "MONTHLY":
      return addDateNumber(day, 1, "MONTH");
    case "YEARLY":
      return addDateNumber(day, 1, "YEAR");
    case "WORKDAY":
      return nextWorkdayOrSameNumber(day + 1);
    case "EBBINGHAUS": {
      const interval = EBBINGHAUS_INTERVALS[rule.stage + index];
      return interval === undefined ? null : day + interval;
    }
    case "CUSTOM":
    case "CROSS_DAY_SMART":
    case "CROSS_DAY_CUSTOM": {
      const candidate = addDateNumber(day, rule.interval, rule.unit);
      return rule.skipLegalHolidays ? nextWorkdayOrSameNumber(candidate) : candidate;
    }
    case "NONE":
      return null;
  }
}

/** First day of the occurrence after the one starting on `key` with index `index`, or null. */
export function nextOccurrenceDate(todo: Todo, key: string, index: number): string | null {
  const day = keyDayNumber(normalizeTodoDate(key));
  if (!Number.isFinite(day)) return null;
  const next = nextRuleDayNumber(readRepeatRule(todo), day, Math.max(0, Math.floor(index) || 0));
  return next === null ? null : dayNumberKey(next);
}

/** The todo that carries a series forward: top-level, active, series model, repeating, dated. */
export function isActiveRepeatSeriesMaster(todo: Todo): boolean {
  return carriesRepeatSeries(todo) && todoStartDate(todo) !== "";
}

/** Every condition of a series master but the due date, which callers often hold already. */
export function carriesRepeatSeries(todo: Todo): boolean {
  return (
    !todo.parent_id &&
    (todo.status === "active" || statusOf(todo) === "active") &&
    usesSeriesExecution(todo) &&
    normalizedRepeatType(todo.repeat_type) !== "NONE"
  );
}
