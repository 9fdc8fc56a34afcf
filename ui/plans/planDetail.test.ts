import { afterEach, describe, expect, it } from "vitest";
import { resetClock, setClock } from "../schedule/clock";
import { ymdKey } from "../schedule/dates";
import { calculatePlanDetailUiState } from "./planDetail";
import { at, checkIns, day, rangePlan } from "./planTestFixtures";

describe("calculatePlanDetailUiState", () => {
  afterEach(resetClock);

  const goal = { start_date: at("2025-02-01"), end_date: at("2025-04-30") };

  it("assembles a weekly plan's detail view inside its goal", () => {
    setClock(() => at("2025-03-12") + 15 * 3_600_000);
    const plan = rangePlan("2025-03-03", "2025-03-30", {
      repeat_type: "WEEKLY",
      week_days: [1, 3, 5],
      record_type: "QUANTIFIED",
      unit: "页",
    });
    const records = [
      ...checkIns([["2025-03-03", 1], ["2025-03-05", 2], ["2025-03-07", 0]]),
      ...checkIns([["2025-03-10", 5]], "plan-2"),
      { id: "trashed", plan_id: "plan-1", date: "2025-03-10", completed_amount: 4, status: "deleted" },
    ];
    const state = calculatePlanDetailUiState(plan, records, goal);
    expect(state).toMatchObject({
      isLoaded: true,
      today: day("2025-03-12"),
      actualCompleted: 3,
      plannedCompleted: 5,
      totalTarget: 12,
      progressPercent: 0.25,
      unit: "页",
      allowDecimalCompletion: false,
      hasTargetAmount: true,
      hasProgressBaseline: true,
      progressDifference: -1,
      progressComparisonDate: day("2025-03-10"),
      executionMethodDesc: ["每周一、三、五重复", "量化记录", "每次目标: 1页", "2025年3月3日 — 2025年3月30日"],
      currentMonthIndex: 1,
    });
    expect(state.dateRangeInfo).toMatchObject({ totalDays: 28, daysPassed: 10, daysRemaining: 18 });
    expect(state.dailyExecutionData).toHaveLength(10);
    expect([...state.recordDateSet].sort()).toEqual(["2025-03-03", "2025-03-05"]);
    expect(state.monthList.map(ymdKey)).toEqual(["2025-02-01", "2025-03-01", "2025-04-01"]);
    expect(Object.keys(state.monthCalendarMap)).toEqual(["2025-02-01", "2025-03-01", "2025-04-01"]);
    const march = state.monthCalendarMap["2025-03-01"];
    expect(march[4]).toMatchObject({ date: "2025-03-05", state: "COMPLETED" });
    expect(march[9]).toMatchObject({ date: "2025-03-10", state: "OVERDUE" });
  });

  it("shows no pace for a single lump target", () => {
    const plan = rangePlan("2025-03-01", "2025-03-10", { repeat_type: "NONE", target_amount: 100 });
    const state = calculatePlanDetailUiState(plan, checkIns([["2025-03-02", 10]]), null, day("2025-03-04"));
    expect(state).toMatchObject({
      plannedCompleted: 40,
      totalTarget: 100,
      progressPercent: 0.1,
      hasProgressBaseline: false,
      progressDifference: 0,
      progressComparisonDate: null,
      currentMonthIndex: 0,
    });
  });
});
