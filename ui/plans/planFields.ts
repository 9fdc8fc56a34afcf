import type { Goal, Plan } from "../model/entities";
import { parseJsonObject } from "../model/json";
import { upperText } from "../model/status";
import { millisToYmd, type Ymd } from "../schedule/dates";

// How a plan's loosely typed fields are read. Plans also come from the mobile clients, so every
// field may be missing or carry an unexpected type; each reader falls back to the documented
// default instead of throwing.

export type PlanDateType = "SINGLE_DAY" | "DATE_RANGE" | "NO_DATE";

/** The goal's dates are all the engine reads of a goal. */
export type GoalDates = Pick<Goal, "start_date" | "end_date">;

/** A goal without an end date stores 0. */
export const GOAL_END_DATE_UNSET = 0;
export const ALLOW_DECIMAL_COMPLETION_EXTRA_KEY = "allowDecimalCompletion";
export const EBBINGHAUS_DAY_OFFSETS: readonly number[] = [0, 1, 2, 4, 7, 16, 21, 46];
export const EBBINGHAUS_LAST_OFFSET = 46;

const LINKED_RECORD_TYPES = new Set([
  "LINKED_EVENT_COUNT",
  "LINKED_EVENT_PROP",
  "LINKED_FOCUS_DURATION",
  "LINKED_FOCUS_COUNT",
  "LINKED_TODO",
]);

const PERIOD_WINDOW_REPEAT_TYPES = new Set([
  "INTERVAL_WEEKS",
  "INTERVAL_MONTHS",
  "NATURAL_WEEK",
  "NATURAL_MONTH",
  "NATURAL_YEAR",
  "WEEKLY_DAYS",
  "MONTHLY_DAYS",
]);

export function dateTypeOf(plan: Plan): PlanDateType {
  const type = upperText(plan.date_type);
  return type === "SINGLE_DAY" || type === "DATE_RANGE" ? type : "NO_DATE";
}

export function repeatTypeOf(plan: Plan): string {
  return upperText(plan.repeat_type) || "NONE";
}

export function recordTypeOf(plan: Plan): string {
  return upperText(plan.record_type) || "CHECK_IN";
}

export function isLinkedType(plan: Plan): boolean {
  return LINKED_RECORD_TYPES.has(recordTypeOf(plan));
}

export function isPeriodWindowRepeatType(repeatType: string): boolean {
  return PERIOD_WINDOW_REPEAT_TYPES.has(repeatType);
}

export function allowsDecimalCompletion(plan: Plan): boolean {
  const recordType = recordTypeOf(plan);
  if (recordType === "LINKED_EVENT_PROP") return true;
  if (recordType !== "QUANTIFIED") return false;
  return parseJsonObject(plan.extra_info)[ALLOW_DECIMAL_COMPLETION_EXTRA_KEY] === true;
}

/** A finite number from a number or numeric text; 0 for anything else. */
export function readAmount(value: unknown): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  return 0;
}

/**
 * Largest count field honoured. Far beyond any real plan, and it keeps "every n weeks or months"
 * inside the calendar's range.
 */
const MAX_COUNT = 10_000;

/** A count field such as `interval_days`, read as a whole number from 1 to `MAX_COUNT`. */
export function readCount(value: unknown): number {
  return Math.min(MAX_COUNT, Math.max(1, Math.floor(readAmount(value))));
}

export function readText(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function hasTargetAmount(plan: Plan): boolean {
  const flag: unknown = plan.has_target_amount;
  return flag === true || flag === 1 || (typeof flag === "string" && flag.toLowerCase() === "true");
}

export function targetAmountOf(plan: Plan): number {
  return readAmount(plan.target_amount);
}

/** A target to measure against: the flag is set and the amount is above 0. */
export function hasPositiveTarget(plan: Plan): boolean {
  return hasTargetAmount(plan) && targetAmountOf(plan) > 0;
}

/**
 * The distinct whole numbers from `min` to `max` in a day list, ascending. Lists are arrays of
 * integers here but older records may hold numeric texts or a comma-separated text.
 */
export function readDayList(value: unknown, min: number, max: number): number[] {
  const items: unknown[] = Array.isArray(value)
    ? value
    : typeof value === "string"
      ? value.split(",")
      : [];
  const days = new Set<number>();
  for (const item of items) {
    const day = typeof item === "number" ? item : Number(String(item).trim());
    if (Number.isInteger(day) && day >= min && day <= max) days.add(day);
  }
  return [...days].sort((a, b) => a - b);
}

/**
 * The local date of a stored time, or null when it names none. Times beyond the calendar's range
 * give no date either, so no date the engine steps through is ever NaN.
 */
export function readDate(value: unknown): Ymd | null {
  const date = millisToYmd(value);
  return date && Number.isFinite(date.y) && Number.isFinite(date.d) ? date : null;
}

export function startDateOf(plan: Plan): Ymd | null {
  return readDate(plan.start_date);
}

export function endDateOf(plan: Plan): Ymd | null {
  return readDate(plan.end_date);
}

export function createdDateOf(plan: Plan): Ymd | null {
  return readDate(plan.created_at);
}

/** The plan's first day: its start date, or its creation date when it has no dates. */
export function planFirstDate(plan: Plan): Ymd | null {
  return dateTypeOf(plan) === "NO_DATE" ? createdDateOf(plan) : startDateOf(plan);
}

export const periodAnchorDate = planFirstDate;
export const getEbbinghausStartDate = planFirstDate;
