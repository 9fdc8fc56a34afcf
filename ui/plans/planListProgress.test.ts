import { describe, expect, it } from "vitest";
import type { Plan } from "../model/entities";
import {
  formatPlanRepeat,
  goalOverallProgress,
  goalRemainingDays,
  planOccurrenceCount,
  planProgress,
  planTotalTarget,
} from "./planListProgress";
import { at, makePlan, rangePlan, singleDayPlan } from "./planTestFixtures";

const MARCH = { start_date: at("2025-03-01"), end_date: at("2025-03-31") };

describe("planOccurrenceCount", () => {
  it.each<[string, Plan, number]>([
    ["every third day over 10 days (estimate)", rangePlan("2025-03-01", "2025-03-10", { repeat_type: "INTERVAL_DAYS", interval_days: 2 }), 5],
    ["daily over 10 days", rangePlan("2025-03-01", "2025-03-10"), 10],
    ["weekly over 10 days", rangePlan("2025-03-01", "2025-03-10", { repeat_type: "WEEKLY" }), 2],
    ["monthly across three calendar months", rangePlan("2025-01-31", "2025-03-01", { repeat_type: "MONTHLY_DATE" }), 3],
    ["monthly across a new year", rangePlan("2024-12-15", "2025-01-02", { repeat_type: "MONTHLY_DATE" }), 2],
    ["period repeats count once", rangePlan("2025-03-01", "2025-03-31", { repeat_type: "NATURAL_WEEK" }), 1],
    ["range ending before it starts", rangePlan("2025-03-10", "2025-03-01"), 1],
    ["single day", singleDayPlan("2025-03-01"), 1],
    ["undated", makePlan(), 1],
    ["range borrowing the goal's dates", makePlan({ date_type: "DATE_RANGE" }), 31],
    ["range borrowing only the goal's end", makePlan({ date_type: "DATE_RANGE", start_date: at("2025-03-22") }), 10],
  ])("%s", (_label, plan, expected) => {
    expect(planOccurrenceCount(plan, MARCH)).toBe(expected);
  });
});

describe("planProgress", () => {
  it.each<[string, Plan, { done: number; target: number; ratio: number }]>([
    ["half done", rangePlan("2025-03-01", "2025-03-10", { target_amount: 2, total_completed_count: 10 }), { done: 10, target: 20, ratio: 0.5 }],
    ["done beyond the target", rangePlan("2025-03-01", "2025-03-10", { target_amount: 2, total_completed_count: 30 }), { done: 20, target: 20, ratio: 1 }],
    ["without a target counts occurrences", rangePlan("2025-03-01", "2025-03-10", { has_target_amount: false, total_completed_count: 4 }), { done: 4, target: 10, ratio: 0.4 }],
    ["no cached total", singleDayPlan("2025-03-01", { target_amount: 5, total_completed_count: undefined }), { done: 0, target: 5, ratio: 0 }],
  ])("%s", (_label, plan, expected) => {
    expect(planProgress(plan, MARCH)).toEqual(expected);
  });

  it("target multiplies occurrences by a positive target", () => {
    expect(planTotalTarget(rangePlan("2025-03-01", "2025-03-04", { target_amount: 2.5 }))).toBe(10);
  });
});

describe("goalOverallProgress", () => {
  it("sums done and targets over plans that are not gone", () => {
    const plans = [
      rangePlan("2025-03-01", "2025-03-10", { id: "a", target_amount: 2, total_completed_count: 5 }),
      singleDayPlan("2025-03-01", { id: "b", target_amount: 10, total_completed_count: 15 }),
      singleDayPlan("2025-03-01", { id: "c", status: "Deleted", total_completed_count: 1 }),
      singleDayPlan("2025-03-01", { id: "d", status: "permanently_deleted", total_completed_count: 1 }),
    ];
    expect(goalOverallProgress(plans, MARCH)).toBe(0.5);
    expect(goalOverallProgress([], MARCH)).toBe(0);
  });
});

describe("formatPlanRepeat", () => {
  it.each<[Partial<Plan>, string]>([
    [{ repeat_type: "DAILY" }, "每天"],
    [{ repeat_type: "weekly" }, "每周"],
    [{ repeat_type: "MONTHLY_DATE" }, "每月"],
    [{ repeat_type: "INTERVAL_DAYS", interval_days: 3 }, "每隔 3 天"],
    [{ repeat_type: "INTERVAL_DAYS" }, "每隔 1 天"],
    [{ repeat_type: "NATURAL_WEEK" }, "不重复"],
  ])("%j → %s", (fields, expected) => {
    expect(formatPlanRepeat(makePlan(fields))).toBe(expected);
  });
});

describe("goalRemainingDays", () => {
  const afternoon = at("2025-03-12") + 15 * 3_600_000;
  it.each<[string, { end_date?: number } | null, number | null]>([
    ["ends later this month", { end_date: at("2025-03-31") }, 19],
    ["ends today", { end_date: at("2025-03-12") }, 0],
    ["ended two days ago", { end_date: at("2025-03-10") }, -2],
    ["no end date", { end_date: 0 }, null],
    ["no goal", null, null],
  ])("%s", (_label, goal, expected) => {
    expect(goalRemainingDays(goal, afternoon)).toBe(expected);
  });
});
