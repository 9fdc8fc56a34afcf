import { describe, expect, it } from "vitest";
import type { Plan } from "../model/entities";
import { addDays, ymdCompare, ymdKey, type Ymd } from "../schedule/dates";
import {
  activePlanRecords,
  calculateActualCompleted,
  calculateCompletedPeriodTargetUntil,
  calculateDateRangeInfo,
  calculateExpectedUpToYesterday,
  calculatePlanProgress,
  calculatePlanProgressFigures,
  calculatePlannedCompleted,
  calculateProgressComparisonDate,
  calculateProgressDifference,
  calculateTotalTarget,
  EMPTY_DATE_RANGE,
  hasProgressBaseline,
} from "./planProgress";
import { calculatePlanDetailUiState } from "./planDetail";
import {
  activeDateBounds,
  countScheduledOccurrences,
  currentPeriodRange,
} from "./planSchedule";
import { getLastCycleText } from "./planTexts";
import {
  at,
  checkIns,
  day,
  makePlan,
  rangePlan,
  seededRandom,
  singleDayPlan,
} from "./planTestFixtures";

/** Lead or lag and its caption for an actual amount, as the detail pane shows them. */
function pace(plan: Plan, actual: number, today: string): [number, string] {
  const date = day(today);
  return [
    calculateProgressDifference(plan, actual, date),
    getLastCycleText(calculateProgressComparisonDate(plan, actual, date), date),
  ];
}

describe("plans measured against their schedule", () => {
  it("weekly Mon/Wed/Fri plan in the middle of March", () => {
    const plan = rangePlan("2025-03-03", "2025-03-30", { repeat_type: "WEEKLY", week_days: [1, 3, 5] });
    expect(calculateTotalTarget(plan)).toBe(12);
    expect(calculatePlannedCompleted(plan, day("2025-03-12"))).toBe(5);
    expect(calculateExpectedUpToYesterday(plan, day("2025-03-12"))).toBe(4);
    expect(pace(plan, 7, "2025-03-12")).toEqual([2, "截至今日"]);
    expect(pace(plan, 5, "2025-03-12")).toEqual([0, "截至今日"]);
    expect(pace(plan, 4, "2025-03-12")).toEqual([0, "截至上周期3月10日"]);
    expect(pace(plan, 3, "2025-03-12")).toEqual([-1, "截至上周期3月10日"]);
  });

  it("natural-week plan plans the current week in full but expects only finished weeks", () => {
    const plan = rangePlan("2025-03-05", "2025-03-30", { repeat_type: "NATURAL_WEEK", target_amount: 5 });
    expect(calculateTotalTarget(plan)).toBe(20);
    expect(calculatePlannedCompleted(plan, day("2025-03-12"))).toBe(10);
    expect(calculateExpectedUpToYesterday(plan, day("2025-03-12"))).toBe(5);
    expect(pace(plan, 7, "2025-03-12")).toEqual([0, "截至上周期3月11日"]);
    expect(pace(plan, 3, "2025-03-12")).toEqual([-2, "截至上周期3月11日"]);
    expect(pace(plan, 12, "2025-03-12")).toEqual([2, "截至今日"]);
  });

  it("weekly-days plan in the middle of a week", () => {
    const plan = rangePlan("2025-03-01", "2025-03-31", { repeat_type: "WEEKLY_DAYS", weekly_days: 3 });
    expect(calculateTotalTarget(plan)).toBe(15);
    // Wednesday: Monday to Wednesday of this week add one occurrence each, up to three.
    expect(calculatePlannedCompleted(plan, day("2025-03-12"))).toBe(8);
    expect(calculateExpectedUpToYesterday(plan, day("2025-03-12"))).toBe(5);
    expect(calculatePlannedCompleted(plan, day("2025-03-16"))).toBe(8);
    expect(calculateExpectedUpToYesterday(plan, day("2025-03-17"))).toBe(8);
  });

  it("Ebbinghaus plan from a single day", () => {
    const plan = singleDayPlan("2025-03-01", { repeat_type: "EBBINGHAUS" });
    expect(calculateTotalTarget(plan)).toBe(8);
    expect(calculatePlannedCompleted(plan, day("2025-03-06"))).toBe(4);
    expect(calculateExpectedUpToYesterday(plan, day("2025-03-06"))).toBe(4);
    expect(pace(plan, 2, "2025-03-06")).toEqual([-2, "截至上周期3月5日"]);
    expect(calculatePlannedCompleted(plan, day("2025-06-01"))).toBe(8);
  });

  it("daily quantified plan ahead of schedule", () => {
    const plan = rangePlan("2025-03-01", "2025-03-31", {
      record_type: "QUANTIFIED",
      target_amount: 2.5,
      extra_info: JSON.stringify({ allowDecimalCompletion: true }),
    });
    const records = checkIns([["2025-03-01", 20], ["2025-03-12", 15]]);
    const figures = calculatePlanProgressFigures(plan, records, null, day("2025-03-12"));
    expect(figures).toMatchObject({
      actualCompleted: 35,
      plannedCompleted: 30,
      expectedUpToYesterday: 27.5,
      totalTarget: 77.5,
      hasProgressBaseline: true,
      progressDifference: 5,
      progressComparisonDate: day("2025-03-12"),
    });
    expect(figures.progressPercent).toBeCloseTo(35 / 77.5);
  });

  it("daily quantified plan behind schedule", () => {
    const plan = rangePlan("2025-03-01", "2025-03-31", { record_type: "QUANTIFIED", target_amount: 2 });
    const records = checkIns([["2025-03-02", 4], ["2025-03-05", 6], ["2025-03-06", 3]]);
    const figures = calculatePlanProgressFigures(plan, records, null, day("2025-03-12"));
    expect(figures).toMatchObject({
      actualCompleted: 13,
      plannedCompleted: 24,
      expectedUpToYesterday: 22,
      progressDifference: -9,
      progressComparisonDate: day("2025-03-11"),
    });
  });

  it("a range without repeat is one lump target spread over its days, without pace", () => {
    const plan = rangePlan("2025-03-01", "2025-03-10", { repeat_type: "NONE", target_amount: 100 });
    expect(calculatePlannedCompleted(plan, day("2025-03-04"))).toBe(40);
    const figures = calculatePlanProgressFigures(plan, checkIns([["2025-03-02", 10]]), null, day("2025-03-04"));
    expect(figures).toMatchObject({
      totalTarget: 100,
      plannedCompleted: 40,
      hasProgressBaseline: false,
      progressDifference: 0,
      progressComparisonDate: null,
    });
  });

  it("a range that ended yesterday has planned and expected both at the total", () => {
    const today = day("2025-04-01");
    for (const fields of [
      { repeat_type: "DAILY" },
      { repeat_type: "WEEKLY", week_days: [2, 4] },
      { repeat_type: "NATURAL_WEEK", target_amount: 3 },
      { repeat_type: "INTERVAL_MONTHS", interval_months: 1 },
    ]) {
      const plan = rangePlan("2025-01-15", "2025-03-31", fields);
      const total = calculateTotalTarget(plan);
      expect(total).toBeGreaterThan(0);
      expect(calculatePlannedCompleted(plan, today)).toBe(total);
      expect(calculateExpectedUpToYesterday(plan, today)).toBe(total);
    }
  });

  it.each(["DAILY", "WEEKLY", "NATURAL_MONTH", "WEEKLY_DAYS", "EBBINGHAUS", "INTERVAL_DAYS"])(
    "an undated %s plan created today expects nothing by yesterday",
    (repeatType) => {
      const plan = makePlan({ repeat_type: repeatType, week_days: [3], created_at: at("2025-03-12") + 3_600_000 });
      expect(calculateExpectedUpToYesterday(plan, day("2025-03-12"))).toBe(0);
      expect(calculatePlannedCompleted(plan, day("2025-03-12"))).toBeGreaterThan(0);
    },
  );
});

describe("targets and progress", () => {
  it.each<[string, Plan, number]>([
    ["no target flag", rangePlan("2025-03-01", "2025-03-31", { has_target_amount: false, target_amount: 3 }), 0],
    ["range without repeat", rangePlan("2025-03-01", "2025-03-31", { repeat_type: "NONE", target_amount: 7 }), 7],
    ["range with an unreadable end", makePlan({ date_type: "DATE_RANGE", start_date: at("2025-03-01"), target_amount: 7 }), 7],
    ["range ending before it starts", rangePlan("2025-03-10", "2025-03-01"), 0],
    ["single day without repeat", singleDayPlan("2025-03-01", { repeat_type: "NONE", target_amount: 4 }), 4],
    ["undated Ebbinghaus", makePlan({ repeat_type: "EBBINGHAUS", target_amount: 2 }), 16],
    ["open-ended daily", singleDayPlan("2025-03-01"), 0],
    ["negative target", rangePlan("2025-03-01", "2025-03-31", { target_amount: -2 }), 0],
  ])("total target: %s", (_label, plan, expected) => {
    expect(calculateTotalTarget(plan)).toBe(expected);
  });

  it("counts an open-ended plan's occurrences inside the goal's dates", () => {
    const plan = singleDayPlan("2025-03-01", { target_amount: 2 });
    expect(calculatePlanProgress(plan, 31, at("2025-03-01"), at("2025-03-31"))).toEqual({
      totalTarget: 62,
      progress: 0.5,
    });
    // A plan starting later than the goal counts from its own start.
    const later = singleDayPlan("2025-03-22", { target_amount: 2 });
    expect(calculatePlanProgress(later, 5, at("2025-03-01"), at("2025-03-31")).totalTarget).toBe(20);
    expect(calculatePlanProgress(plan, 31, at("2025-03-01"), 0)).toEqual({ totalTarget: 0, progress: 0 });
    expect(calculatePlanProgress(plan, 31, at("2025-03-31"), at("2025-03-01")).progress).toBe(0);
  });

  it.each<[number, number]>([
    [-5, 0],
    [6, 0.5],
    [40, 1],
    [Number.NaN, 0],
  ])("progress of %d done out of 12 is %d", (actual, expected) => {
    const plan = rangePlan("2025-03-01", "2025-03-12");
    expect(calculatePlanProgress(plan, actual, undefined, undefined).progress).toBe(expected);
  });

  it("has a baseline only with a target and, without repeat, with dates and no link", () => {
    expect(hasProgressBaseline(rangePlan("2025-03-01", "2025-03-31"))).toBe(true);
    expect(hasProgressBaseline(rangePlan("2025-03-01", "2025-03-31", { target_amount: 0 }))).toBe(false);
    expect(hasProgressBaseline(makePlan({ repeat_type: "NONE" }))).toBe(false);
    expect(hasProgressBaseline(singleDayPlan("2025-03-01", { repeat_type: "NONE" }))).toBe(true);
    expect(
      hasProgressBaseline(singleDayPlan("2025-03-01", { repeat_type: "NONE", record_type: "LINKED_TODO" })),
    ).toBe(false);
  });
});

describe("actual amounts", () => {
  const records = [
    ...checkIns([["2025-03-01", 2], ["2025-03-02", 3]]),
    { id: "gone-1", plan_id: "plan-1", date: "2025-03-03", completed_amount: 50, status: "deleted" },
    { id: "gone-2", plan_id: "plan-1", date: "2025-03-03", completed_amount: 50, status: "Permanently_Deleted" },
    { id: "other", plan_id: "plan-2", date: "2025-03-03", completed_amount: 50 },
  ];

  it("keeps the plan's own records that are neither in the trash nor tombstones", () => {
    expect(activePlanRecords(records, "plan-1").map((record) => record.id)).toEqual(["record-0", "record-1"]);
  });

  it.each<[string, Plan, number]>([
    ["sums the records", makePlan({ total_completed_count: 99 }), 5],
    ["linked plans take the cached total", makePlan({ record_type: "LINKED_FOCUS_COUNT", total_completed_count: 9 }), 9],
  ])("%s", (_label, plan, expected) => {
    expect(calculateActualCompleted(plan, activePlanRecords(records, "plan-1"))).toBe(expected);
  });

  it("falls back to the cached total without records", () => {
    expect(calculateActualCompleted(makePlan({ total_completed_count: 4 }), [])).toBe(4);
    expect(calculateActualCompleted(makePlan({}), [])).toBe(0);
  });
});

describe("finished periods", () => {
  // The target of finished periods is worked out in one step; walking the periods one by one
  // from the window's start, as the rule is stated, is the oracle.
  function walkPeriods(plan: Plan, until: Ymd, today: Ymd): number {
    const window = activeDateBounds(plan, today);
    if (!window || ymdCompare(until, window.start) < 0) return 0;
    const last = window.end && ymdCompare(window.end, until) < 0 ? window.end : until;
    let sum = 0;
    for (let date = window.start; ; ) {
      const period = currentPeriodRange(plan, date, today);
      if (!period || ymdCompare(period.end, last) > 0) return sum;
      sum += countScheduledOccurrences(plan, period.start, period.end) * (plan.target_amount ?? 0);
      date = addDays(period.end, 1);
    }
  }

  it("match a period-by-period walk", () => {
    const random = seededRandom(11);
    const pick = (count: number) => Math.floor(random() * count);
    const today = day("2025-06-15");
    const repeatTypes = ["INTERVAL_WEEKS", "INTERVAL_MONTHS", "NATURAL_WEEK", "NATURAL_MONTH", "NATURAL_YEAR", "WEEKLY_DAYS", "MONTHLY_DAYS"];
    for (let round = 0; round < 300; round += 1) {
      const start = addDays(day("2023-12-01"), pick(600));
      const end = addDays(start, pick(500) - 20);
      const fields: Partial<Plan> = {
        repeat_type: repeatTypes[pick(repeatTypes.length)],
        interval_weeks: 1 + pick(3),
        interval_months: 1 + pick(3),
        weekly_days: 1 + pick(7),
        monthly_days: 1 + pick(31),
        target_amount: 1 + pick(3),
      };
      const plans = [
        rangePlan(ymdKey(start), ymdKey(end), fields),
        singleDayPlan(ymdKey(start), fields),
        makePlan({ ...fields, created_at: at(ymdKey(start)) }),
      ];
      const until = addDays(start, pick(700) - 30);
      for (const plan of plans) {
        expect(
          calculateCompletedPeriodTargetUntil(plan, until, today),
          `${JSON.stringify(plan)} until ${ymdKey(until)}`,
        ).toBe(walkPeriods(plan, until, today));
      }
    }
  });
});

describe("plans with missing or contradictory dates and targets", () => {
  const repeatTypes = ["NONE", "DAILY", "WEEKLY", "MONTHLY_DATE", "INTERVAL_DAYS", "INTERVAL_WEEKS", "INTERVAL_MONTHS", "NATURAL_WEEK", "NATURAL_MONTH", "NATURAL_YEAR", "WEEKLY_DAYS", "MONTHLY_DAYS", "EBBINGHAUS", "CUSTOM"];
  const shapes: [string, Partial<Plan>][] = [
    ["no dates at all", { date_type: undefined, start_date: null, end_date: null, created_at: undefined }],
    ["range without dates", { date_type: "DATE_RANGE", start_date: null, end_date: null }],
    ["range ending before it starts", { date_type: "DATE_RANGE", start_date: at("2025-03-20"), end_date: at("2025-03-01") }],
    ["single day without a start", { date_type: "SINGLE_DAY", start_date: null }],
    ["unreadable texts", { date_type: "DATE_RANGE", start_date: "later" as unknown as number, end_date: "never" as unknown as number }],
    ["zero target", { date_type: "DATE_RANGE", start_date: at("2025-03-01"), end_date: at("2025-03-31"), target_amount: 0 }],
    ["no target fields", { has_target_amount: undefined, target_amount: undefined }],
    ["dates beyond the calendar", { date_type: "DATE_RANGE", start_date: 1e20, end_date: 2e20, created_at: 1e20 }],
    ["absurd counts", { date_type: "DATE_RANGE", start_date: at("2025-01-01"), end_date: at("2025-12-31"), interval_days: 1e12, interval_weeks: 1e12, interval_months: 1e12, weekly_days: -3, monthly_days: Number.NaN }],
  ];
  const cases = shapes.flatMap(([label, fields]) =>
    repeatTypes.map((repeatType) => [`${label}, ${repeatType}`, { ...fields, repeat_type: repeatType }] as const),
  );

  it.each(cases)("%s gives finite figures", (_label, fields) => {
    const plan = makePlan(fields);
    const figures = calculatePlanProgressFigures(plan, checkIns([["2025-03-05", 2]]), { start_date: at("2025-03-01"), end_date: at("2025-03-31") }, day("2025-03-12"));
    for (const value of Object.values(figures)) {
      if (typeof value === "number") expect(Number.isFinite(value)).toBe(true);
    }
    const info = calculateDateRangeInfo(plan, day("2025-03-12"));
    expect(Number.isFinite(info.timeProgressPercent)).toBe(true);
    const detail = calculatePlanDetailUiState(plan, [], { start_date: 1e20, end_date: 3e20 }, day("2025-03-12"));
    expect(detail.monthList.length).toBeGreaterThan(0);
    expect(detail.dailyExecutionData.every((entry) => /^\d{4}-\d{2}-\d{2}$/.test(entry.date))).toBe(true);
  });

  it("a range ending before it starts has no days", () => {
    const plan = rangePlan("2025-03-20", "2025-03-01");
    expect(calculateDateRangeInfo(plan, day("2025-03-12"))).toEqual(EMPTY_DATE_RANGE);
    expect(calculatePlannedCompleted(plan, day("2025-03-25"))).toBe(0);
  });
});

describe("calculateDateRangeInfo", () => {
  const plan = rangePlan("2025-03-01", "2025-03-10");
  it.each<[string, number, number, number]>([
    ["2025-02-20", 0, 18, 0],
    ["2025-03-01", 1, 9, 0.1],
    ["2025-03-04", 4, 6, 0.4],
    ["2025-03-10", 10, 0, 1],
    ["2025-04-01", 10, 0, 1],
  ])("on %s: %d passed, %d remaining", (today, passed, remaining, percent) => {
    expect(calculateDateRangeInfo(plan, day(today))).toEqual({
      hasDateRange: true,
      startDate: day("2025-03-01"),
      endDate: day("2025-03-10"),
      totalDays: 10,
      daysPassed: passed,
      daysRemaining: remaining,
      timeProgressPercent: percent,
    });
  });

  it("is empty for plans without a range", () => {
    expect(calculateDateRangeInfo(singleDayPlan("2025-03-01"), day("2025-03-04"))).toEqual(EMPTY_DATE_RANGE);
  });
});
