import type { Plan } from "../model/entities";
import { isGone } from "../model/status";
import { now } from "../schedule/clock";
import { DAY_MS, dayStart } from "../schedule/dates";
import { timestamp } from "../model/time";
import {
  dateTypeOf,
  hasPositiveTarget,
  readAmount,
  readCount,
  repeatTypeOf,
  targetAmountOf,
  type GoalDates,
} from "./planFields";

// The quick progress estimate of plan rows and the goal overview. It works on the stored
// timestamps and the plan's cached total, so a long list needs no completion records.

export interface PlanWindow {
  start: number;
  end: number;
}

export function planWindow(plan: Plan, goal?: GoalDates | null): PlanWindow | null {
  const dateType = dateTypeOf(plan);
  if (dateType === "NO_DATE") return null;
  const start = timestamp(plan.start_date) || timestamp(goal?.start_date);
  if (start === 0) return null;
  const end = timestamp(plan.end_date) || timestamp(goal?.end_date);
  return { start, end: dateType === "SINGLE_DAY" || end === 0 || end < start ? start : end };
}

export function windowDays(window: PlanWindow): number {
  return Math.max(1, Math.floor((window.end - window.start) / DAY_MS) + 1);
}

export function windowMonths(window: PlanWindow): number {
  const start = new Date(window.start);
  const end = new Date(window.end);
  const months =
    (end.getFullYear() - start.getFullYear()) * 12 + (end.getMonth() - start.getMonth()) + 1;
  return Math.max(1, months);
}

export function planOccurrenceCount(plan: Plan, goal?: GoalDates | null): number {
  const window = planWindow(plan, goal);
  if (!window || dateTypeOf(plan) !== "DATE_RANGE") return 1;
  const days = windowDays(window);
  switch (repeatTypeOf(plan)) {
    case "DAILY":
      return days;
    case "WEEKLY":
      return Math.max(1, Math.ceil(days / 7));
    case "MONTHLY_DATE":
      return windowMonths(window);
    case "INTERVAL_DAYS":
      return Math.max(1, Math.ceil(days / readCount(plan.interval_days)));
    default:
      return 1;
  }
}

export function planTotalTarget(plan: Plan, goal?: GoalDates | null): number {
  const occurrences = planOccurrenceCount(plan, goal);
  return hasPositiveTarget(plan) ? occurrences * targetAmountOf(plan) : occurrences;
}

export interface PlanListProgress {
  done: number;
  target: number;
  /** 0 to 1. */
  ratio: number;
}

export function planProgress(plan: Plan, goal?: GoalDates | null): PlanListProgress {
  const target = planTotalTarget(plan, goal);
  const done = Math.min(Math.max(0, readAmount(plan.total_completed_count)), target);
  return { done, target, ratio: target > 0 ? Math.min(1, done / target) : 0 };
}

/** Done over target across the goal's plans that are not gone, at most 1. */
export function goalOverallProgress(plans: readonly Plan[], goal?: GoalDates | null): number {
  let done = 0;
  let target = 0;
  for (const plan of plans) {
    if (isGone(plan)) continue;
    const progress = planProgress(plan, goal);
    done += progress.done;
    target += progress.target;
  }
  return target > 0 ? Math.min(1, done / target) : 0;
}

export function formatPlanRepeat(plan: Plan): string {
  switch (repeatTypeOf(plan)) {
    case "DAILY":
      return "每天";
    case "WEEKLY":
      return "每周";
    case "MONTHLY_DATE":
      return "每月";
    case "INTERVAL_DAYS":
      return `每隔 ${readCount(plan.interval_days)} 天`;
    default:
      return "不重复";
  }
}

/** Whole days from today's midnight to the goal's end, rounded up; null without an end. */
export function goalRemainingDays(
  goal: GoalDates | null | undefined,
  at: number = now(),
): number | null {
  const end = timestamp(goal?.end_date);
  if (end === 0) return null;
  return Math.ceil((end - dayStart(at)) / DAY_MS);
}
