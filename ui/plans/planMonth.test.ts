import { describe, expect, it } from "vitest";
import type { Plan } from "../model/entities";
import { ymdKey } from "../schedule/dates";
import { buildMonthCells, buildMonthList, calculateDailyExecutionData } from "./planMonth";
import { at, checkIns, day, makePlan, rangePlan, singleDayPlan } from "./planTestFixtures";

describe("calculateDailyExecutionData", () => {
  const records = checkIns([
    ["2025-03-02", 1],
    ["2025-03-02", 2.5],
    ["2025-03-04", 1],
    ["2025-02-27", 9],
  ]);

  it("lists every day of a range up to today with the day's sum", () => {
    expect(calculateDailyExecutionData(rangePlan("2025-03-01", "2025-03-10"), records, day("2025-03-04"))).toEqual([
      { date: "2025-03-01", amount: 0 },
      { date: "2025-03-02", amount: 3.5 },
      { date: "2025-03-03", amount: 0 },
      { date: "2025-03-04", amount: 1 },
    ]);
  });

  it.each<[string, Plan, string, [string, string] | null]>([
    ["range ended before today", rangePlan("2025-03-01", "2025-03-03"), "2025-03-20", ["2025-03-01", "2025-03-03"]],
    ["range without a start begins at the earliest record", makePlan({ date_type: "DATE_RANGE", end_date: at("2025-03-10") }), "2025-03-04", ["2025-02-27", "2025-03-04"]],
    ["single day without repeat", singleDayPlan("2025-03-10", { repeat_type: "NONE" }), "2025-03-04", ["2025-03-10", "2025-03-10"]],
    ["Ebbinghaus stops at its last day", singleDayPlan("2025-03-01", { repeat_type: "EBBINGHAUS" }), "2025-06-01", ["2025-03-01", "2025-04-16"]],
    ["single day plan starting after today", singleDayPlan("2025-03-10"), "2025-03-04", null],
    ["undated plan from its creation day", makePlan({ created_at: at("2025-03-02") + 9 * 3_600_000 }), "2025-03-04", ["2025-03-02", "2025-03-04"]],
  ])("span: %s", (_label, plan, today, expected) => {
    const days = calculateDailyExecutionData(plan, records, day(today));
    expect(days.length === 0 ? null : [days[0].date, days[days.length - 1].date]).toEqual(expected);
  });
});

describe("buildMonthList", () => {
  const keys = (plan: Plan, today: string, goal?: { start_date?: number; end_date?: number }) =>
    buildMonthList(plan, day(today), goal).map(ymdKey);

  it("spans the goal's months across a new year", () => {
    const goal = { start_date: at("2024-11-15"), end_date: at("2025-02-03") };
    expect(keys(singleDayPlan("2025-01-10"), "2025-01-20", goal)).toEqual([
      "2024-11-01",
      "2024-12-01",
      "2025-01-01",
      "2025-02-01",
    ]);
  });

  it("falls back to the plan's dates and today", () => {
    const openGoal = { start_date: at("2025-01-15"), end_date: 0 };
    expect(keys(rangePlan("2025-01-10", "2025-03-05"), "2025-02-01", openGoal)).toEqual([
      "2025-01-01",
      "2025-02-01",
      "2025-03-01",
    ]);
    expect(keys(makePlan({ created_at: at("2025-01-30") }), "2025-02-01")).toEqual(["2025-01-01", "2025-02-01"]);
  });

  it("holds today's month alone when the first month is after the last", () => {
    const future = makePlan({ date_type: "SINGLE_DAY", start_date: at("2025-06-01") });
    expect(keys(future, "2025-02-14")).toEqual(["2025-02-01"]);
  });
});

describe("buildMonthCells", () => {
  it("gives each day one state", () => {
    const plan = rangePlan("2025-03-03", "2025-03-30", { repeat_type: "WEEKLY", week_days: [1, 3, 5] });
    const cells = buildMonthCells(plan, day("2025-03-01"), day("2025-03-12"), new Set(["2025-03-03", "2025-03-04"]));
    expect(cells).toHaveLength(31);
    const stateOf = (date: string) => cells.find((cell) => cell.date === date)?.state;
    expect(
      ["2025-03-01", "2025-03-03", "2025-03-04", "2025-03-05", "2025-03-11", "2025-03-12", "2025-03-14", "2025-03-31"].map(stateOf),
    ).toEqual(["NORMAL", "COMPLETED", "COMPLETED", "OVERDUE", "NORMAL", "TODAY_SCHEDULED", "SCHEDULED", "NORMAL"]);
    expect(cells.filter((cell) => cell.isToday).map((cell) => cell.day)).toEqual([12]);
  });

  it("lays out a leap February", () => {
    expect(buildMonthCells(makePlan(), day("2024-02-01"), day("2025-01-01"))).toHaveLength(29);
  });
});
