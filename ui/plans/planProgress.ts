import type { Plan, PlanCompletionRecord } from "../model/entities";
import { isGone } from "../model/status";
import {
  addDays,
  daysBetween,
  todayYmd,
  ymdEquals,
  type Ymd,
} from "../schedule/dates";
import {
  EBBINGHAUS_DAY_OFFSETS,
  GOAL_END_DATE_UNSET,
  createdDateOf,
  dateTypeOf,
  endDateOf,
  hasPositiveTarget,
  type GoalDates,
  hasTargetAmount,
  isLinkedType,
  isPeriodWindowRepeatType,
  readAmount,
  readDate,
  repeatTypeOf,
  startDateOf,
  targetAmountOf,
} from "./planFields";
import {
  countOccurrencesIn,
  earlierOf,
  isBefore,
  laterOf,
  periodRangeIn,
  planScheduleOf,
  previousScheduledDateIn,
  type DateSpan,
  type PlanSchedule,
} from "./planSchedule";

// Targets, planned and expected amounts, and the lead or lag of a plan against its schedule.

/** The records that count for a plan: its own, minus those in the trash and tombstones. */
export function activePlanRecords(
  records: readonly PlanCompletionRecord[],
  planId: string,
): PlanCompletionRecord[] {
  return records.filter((record) => record.plan_id === planId && !isGone(record));
}

/** Every plan's counting records in one pass, keyed by plan id. */
export function groupActivePlanRecords(
  records: readonly PlanCompletionRecord[],
): Map<string, PlanCompletionRecord[]> {
  const groups = new Map<string, PlanCompletionRecord[]>();
  for (const record of records) {
    if (typeof record.plan_id !== "string" || isGone(record)) continue;
    const group = groups.get(record.plan_id);
    if (group) group.push(record);
    else groups.set(record.plan_id, [record]);
  }
  return groups;
}

/**
 * Whether the plan has a schedule to be ahead of or behind: it needs a target, and a plan that
 * never repeats needs dates (linked plans without a repeat have none either).
 */
export function hasProgressBaseline(plan: Plan): boolean {
  if (!hasPositiveTarget(plan)) return false;
  if (repeatTypeOf(plan) !== "NONE") return true;
  return !isLinkedType(plan) && dateTypeOf(plan) !== "NO_DATE";
}

/** A positive target that never repeats over a range or without dates: one lump, no pace. */
export function isSingleLumpTarget(plan: Plan): boolean {
  const dateType = dateTypeOf(plan);
  return (
    hasPositiveTarget(plan) &&
    repeatTypeOf(plan) === "NONE" &&
    (dateType === "NO_DATE" || dateType === "DATE_RANGE")
  );
}

export function calculateTotalTarget(plan: Plan): number {
  return totalTargetOf(plan, planScheduleOf(plan));
}

function totalTargetOf(plan: Plan, schedule: PlanSchedule): number {
  if (!hasTargetAmount(plan)) return 0;
  const amount = Math.max(0, targetAmountOf(plan));
  const { repeatType, window } = schedule;
  if (schedule.dateType === "DATE_RANGE") {
    if (!window?.end || repeatType === "NONE") return amount;
    return countOccurrencesIn(schedule, window.start, window.end) * amount;
  }
  if (repeatType === "NONE") return amount;
  if (repeatType === "EBBINGHAUS") return EBBINGHAUS_DAY_OFFSETS.length * amount;
  // An open-ended plan has no total of its own; the goal's dates may give it one.
  return 0;
}

/** The part of the goal's dates a plan without a total of its own counts its occurrences in. */
export function fallbackProgressRange(
  plan: Plan,
  goalStart: unknown,
  goalEnd: unknown,
): DateSpan | null {
  const start = readDate(goalStart);
  const end = readAmount(goalEnd) === GOAL_END_DATE_UNSET ? null : readDate(goalEnd);
  if (!start || !end || isBefore(end, start)) return null;
  const dateType = dateTypeOf(plan);
  const ownStart = (dateType === "NO_DATE" ? createdDateOf(plan) : startDateOf(plan)) ?? start;
  const ownEnd = dateType === "DATE_RANGE" ? endDateOf(plan) : null;
  const first = laterOf(start, ownStart);
  const last = ownEnd ? earlierOf(end, ownEnd) : end;
  return isBefore(last, first) ? null : { start: first, end: last };
}

export interface PlanProgress {
  totalTarget: number;
  /** 0 to 1. */
  progress: number;
}

export function calculatePlanProgress(
  plan: Plan,
  actual: number,
  goalStart: unknown,
  goalEnd: unknown,
): PlanProgress {
  return planProgressOf(plan, planScheduleOf(plan), actual, goalStart, goalEnd);
}

function planProgressOf(
  plan: Plan,
  schedule: PlanSchedule,
  actual: number,
  goalStart: unknown,
  goalEnd: unknown,
): PlanProgress {
  let totalTarget = totalTargetOf(plan, schedule);
  if (totalTarget <= 0 && hasPositiveTarget(plan)) {
    const range = fallbackProgressRange(plan, goalStart, goalEnd);
    if (range) {
      totalTarget = countOccurrencesIn(schedule, range.start, range.end) * targetAmountOf(plan);
    }
  }
  if (!(totalTarget > 0)) return { totalTarget: Math.max(0, totalTarget), progress: 0 };
  const done = Math.min(Math.max(readAmount(actual), 0), totalTarget);
  return { totalTarget, progress: done / totalTarget };
}

/**
 * Amount done, from the plan's active records (`activePlanRecords`). Linked plans take their
 * cached total, which the linked data feeds; other plans sum their records and fall back to the
 * cached total when they have none.
 */
export function calculateActualCompleted(
  plan: Plan,
  records: readonly PlanCompletionRecord[],
): number {
  const cached = readAmount(plan.total_completed_count);
  if (isLinkedType(plan) || records.length === 0) return cached;
  let sum = 0;
  for (const record of records) sum += readAmount(record.completed_amount);
  return sum;
}

export function calculatePlannedCompleted(plan: Plan, today: Ymd = todayYmd()): number {
  return plannedOf(plan, planScheduleOf(plan, today), today);
}

function plannedOf(plan: Plan, schedule: PlanSchedule, today: Ymd): number {
  if (!hasPositiveTarget(plan)) return 0;
  const amount = targetAmountOf(plan);
  const { dateType, repeatType, window } = schedule;
  if (dateType === "DATE_RANGE") {
    if (!window?.end || isBefore(today, window.start)) return 0;
    if (isBefore(window.end, today)) return totalTargetOf(plan, schedule);
    if (repeatType === "NONE") {
      // A lump target spread evenly over the days of the range.
      return (
        (amount * (daysBetween(window.start, today) + 1)) /
        (daysBetween(window.start, window.end) + 1)
      );
    }
    return countOccurrencesIn(schedule, window.start, today) * amount;
  }
  const first = dateType === "SINGLE_DAY" ? window?.start : createdDateOf(plan);
  if (!first || isBefore(today, first)) return 0;
  if (repeatType === "NONE") return amount;
  return countOccurrencesIn(schedule, first, today) * amount;
}

/** Target of the periods that have wholly ended by `until` (clipped to the plan's window). */
export function calculateCompletedPeriodTargetUntil(
  plan: Plan,
  until: Ymd,
  today: Ymd = todayYmd(),
): number {
  return completedPeriodTargetOf(plan, planScheduleOf(plan, today), until);
}

function completedPeriodTargetOf(plan: Plan, schedule: PlanSchedule, until: Ymd): number {
  const { window } = schedule;
  if (!window || isBefore(until, window.start)) return 0;
  const last = window.end ? earlierOf(until, window.end) : until;
  // Periods tile the window from its start, and a period's own count is additive, so the finished
  // periods together hold exactly the occurrences from the window's start to the end of the last
  // finished one.
  const current = periodRangeIn(schedule, last);
  if (!current) return 0;
  const lastFinished = ymdEquals(current.end, last) ? last : addDays(current.start, -1);
  if (isBefore(lastFinished, window.start)) return 0;
  return countOccurrencesIn(schedule, window.start, lastFinished) * targetAmountOf(plan);
}

export function calculateExpectedUpToYesterday(plan: Plan, today: Ymd = todayYmd()): number {
  return expectedOf(plan, planScheduleOf(plan, today), today);
}

function expectedOf(plan: Plan, schedule: PlanSchedule, today: Ymd): number {
  if (!hasProgressBaseline(plan)) return 0;
  const amount = targetAmountOf(plan);
  const yesterday = addDays(today, -1);
  const { dateType, repeatType, window } = schedule;
  const periodic = isPeriodWindowRepeatType(repeatType);
  let first: Ymd | null;
  if (dateType === "DATE_RANGE") {
    if (!window?.end || isBefore(today, window.start)) return 0;
    if (isBefore(window.end, today)) return totalTargetOf(plan, schedule);
    first = window.start;
  } else if (dateType === "SINGLE_DAY") {
    first = window?.start ?? null;
    if (first && !isBefore(yesterday, first) && repeatType === "NONE") return amount;
  } else {
    first = createdDateOf(plan);
    if (!first || !isBefore(first, today)) return 0;
  }
  if (!first || isBefore(yesterday, first)) return 0;
  if (periodic) return completedPeriodTargetOf(plan, schedule, yesterday);
  return countOccurrencesIn(schedule, first, yesterday) * amount;
}

/** The lead (positive) or lag (negative) against the schedule. */
export function calculateProgressDifference(
  plan: Plan,
  actual: number,
  today: Ymd = todayYmd(),
): number {
  if (!hasProgressBaseline(plan)) return 0;
  const schedule = planScheduleOf(plan, today);
  return differenceOf(actual, plannedOf(plan, schedule, today), expectedOf(plan, schedule, today));
}

function differenceOf(actual: number, planned: number, expected: number): number {
  if (actual >= planned) return actual - planned;
  if (actual < expected) return actual - expected;
  // Today's or this period's share is still open, but nothing earlier is missing.
  return 0;
}

export function calculateProgressComparisonDate(
  plan: Plan,
  actual: number,
  today: Ymd = todayYmd(),
): Ymd | null {
  if (!hasProgressBaseline(plan)) return null;
  const schedule = planScheduleOf(plan, today);
  return comparisonDateOf(schedule, actual, plannedOf(plan, schedule, today), today);
}

function comparisonDateOf(
  schedule: PlanSchedule,
  actual: number,
  planned: number,
  today: Ymd,
): Ymd {
  if (actual >= planned) return today;
  return previousScheduledDateIn(schedule, today) ?? addDays(today, -1);
}

/** Every figure the plan screens show about a plan's progress, computed together. */
export interface PlanProgressFigures {
  actualCompleted: number;
  plannedCompleted: number;
  expectedUpToYesterday: number;
  totalTarget: number;
  progressPercent: number;
  hasProgressBaseline: boolean;
  progressDifference: number;
  progressComparisonDate: Ymd | null;
}

/**
 * The progress figures of a plan from its active records. A single lump target shows no lead or
 * lag: it has no pace to measure.
 */
export function calculatePlanProgressFigures(
  plan: Plan,
  records: readonly PlanCompletionRecord[],
  goal: GoalDates | null | undefined,
  today: Ymd = todayYmd(),
): PlanProgressFigures {
  const schedule = planScheduleOf(plan, today);
  const actualCompleted = calculateActualCompleted(plan, records);
  const { totalTarget, progress } = planProgressOf(
    plan,
    schedule,
    actualCompleted,
    goal?.start_date,
    goal?.end_date,
  );
  const plannedCompleted = plannedOf(plan, schedule, today);
  const baseline = !isSingleLumpTarget(plan) && hasProgressBaseline(plan);
  const expectedUpToYesterday = baseline ? expectedOf(plan, schedule, today) : 0;
  return {
    actualCompleted,
    plannedCompleted,
    expectedUpToYesterday,
    totalTarget,
    progressPercent: progress,
    hasProgressBaseline: baseline,
    progressDifference: baseline
      ? differenceOf(actualCompleted, plannedCompleted, expectedUpToYesterday)
      : 0,
    progressComparisonDate: baseline
      ? comparisonDateOf(schedule, actualCompleted, plannedCompleted, today)
      : null,
  };
}

export interface DateRangeInfo {
  hasDateRange: boolean;
  startDate: Ymd | null;
  endDate: Ymd | null;
  totalDays: number;
  daysPassed: number;
  daysRemaining: number;
  /** 0 to 1. */
  timeProgressPercent: number;
}

export const EMPTY_DATE_RANGE: Readonly<DateRangeInfo> = Object.freeze({
  hasDateRange: false,
  startDate: null,
  endDate: null,
  totalDays: 0,
  daysPassed: 0,
  daysRemaining: 0,
  timeProgressPercent: 0,
});

export function calculateDateRangeInfo(plan: Plan, today: Ymd = todayYmd()): DateRangeInfo {
  if (dateTypeOf(plan) !== "DATE_RANGE") return { ...EMPTY_DATE_RANGE };
  const startDate = startDateOf(plan);
  const endDate = endDateOf(plan);
  // A range that ends before it starts has no days; dividing by its day count would not be a
  // percentage.
  if (!startDate || !endDate || isBefore(endDate, startDate)) return { ...EMPTY_DATE_RANGE };
  const totalDays = daysBetween(startDate, endDate) + 1;
  const daysPassed = isBefore(today, startDate)
    ? 0
    : Math.min(daysBetween(startDate, today) + 1, totalDays);
  return {
    hasDateRange: true,
    startDate,
    endDate,
    totalDays,
    daysPassed,
    daysRemaining: Math.max(0, daysBetween(today, endDate)),
    timeProgressPercent: daysPassed / totalDays,
  };
}
