import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetClock, setClock } from "../../schedule/clock";
import { useTimeZone } from "../../schedule/testTimeZone";
import type { Plan, PlanCompletionRecord } from "../../model/entities";
import {
  checkInPlan,
  createPlanGroup,
  deletePlan,
  deletePlanCompletionRecord,
  deletePlanGroup,
  renamePlanGroup,
  savePlan,
  setPlanCompleted,
  updatePlanCompletionRecord,
  withPlanCompletionCounts,
} from "./plans";
import { NOW, EARLIER, changesOf, context, doc, planOf, uploadShape } from "./testFixtures";

useTimeZone("Asia/Shanghai");
beforeEach(() => setClock(() => NOW));
afterEach(() => resetClock());

const TODAY = "2025-03-15";
const record = (id: string, amount: number, date: string, fields: Partial<PlanCompletionRecord> = {}): PlanCompletionRecord => ({
  id,
  plan_id: "p",
  date,
  completed_amount: amount,
  ...fields,
});

describe("withPlanCompletionCounts", () => {
  it("sums today's and all counting records of the plan", () => {
    const records = [
      record("a", 1.1, TODAY),
      record("b", 2.2, TODAY),
      record("c", 5, "2025-03-14"),
      record("d", 100, TODAY, { status: "deleted" }),
      record("e", 100, TODAY, { status: "permanently_deleted" }),
      record("f", 100, TODAY, { plan_id: "other" }),
    ];
    expect(withPlanCompletionCounts({ id: "p" }, records, TODAY)).toEqual({
      id: "p",
      today_completed_count: 3.3,
      total_completed_count: 8.3,
    });
  });
});

describe("checkInPlan", () => {
  const plan: Plan = { id: "p", target_amount: 10, record_type: "QUANTIFIED", today_completed_count: 7, total_completed_count: 12 };
  const data = doc({ plans: [plan], plan_completion_records: [record("old", 2, "2025-03-14"), record("t", 3, TODAY)] });

  it("adds today's record and recomputes the plan's totals", () => {
    const result = planOf(checkInPlan(context(data), { id: "p" }, 4));
    expect(changesOf(result, "plan_completion_records")).toMatchObject([
      {
        plan_id: "p",
        date: TODAY,
        completed_amount: 4,
        total_amount_at_time: 9,
        target_amount: 10,
        record_type: "QUANTIFIED",
        note: "",
        focus_session_id: null,
        event_record_id: null,
        status: "active",
        created_at: NOW,
      },
    ]);
    // The cached today's total (7) was yesterday's; the records say 3 today, so 7 after the check-in.
    expect(changesOf(result, "plans")).toMatchObject([{ id: "p", today_completed_count: 7, total_completed_count: 9, updated_at: NOW }]);
    expect(uploadShape(result)).toEqual(["uploadGoalData:plans,plan_completion_records"]);
    expect(result.success).toBe("记录成功");
  });

  it("defaults the target and the record type of a bare plan", () => {
    const result = planOf(checkInPlan(context(doc({ plans: [{ id: "p" }] })), { id: "p" }, 1));
    expect(changesOf(result, "plan_completion_records")[0]).toMatchObject({ target_amount: 0, record_type: "CHECK_IN" });
  });

  it.each([[0], [-1], [Number.NaN], [Number.POSITIVE_INFINITY]])("ignores an amount of %s", (amount) => {
    expect(checkInPlan(context(data), { id: "p" }, amount)).toBeNull();
  });
});

describe("updatePlanCompletionRecord", () => {
  const decimals: Plan = { id: "p", record_type: "QUANTIFIED", extra_info: '{"allowDecimalCompletion":true}' };
  const whole: Plan = { id: "p", record_type: "QUANTIFIED" };
  const records = [record("r", 1, "2025-03-14"), record("t", 2, TODAY)];

  it.each([
    ["a plan without decimals rounds to a whole", whole, 2.6, 3],
    ["a plan with decimals keeps one decimal", decimals, 2.64, 2.6],
  ])("%s", (_, plan, amount, stored) => {
    const result = planOf(updatePlanCompletionRecord(context(doc({ plans: [plan], plan_completion_records: records })), { id: "r" }, amount, TODAY));
    expect(changesOf(result, "plan_completion_records")).toMatchObject([
      { id: "r", date: TODAY, completed_amount: stored, total_amount_at_time: stored + 2, updated_at: NOW },
    ]);
    expect(changesOf(result, "plans")).toMatchObject([{ today_completed_count: stored + 2, total_completed_count: stored + 2 }]);
    expect(result.success).toBe("记录已更新");
  });

  it("takes a date as a time and refuses an amount that rounds to nothing", () => {
    const data = doc({ plans: [whole], plan_completion_records: records });
    const moved = planOf(updatePlanCompletionRecord(context(data), { id: "t" }, 2, new Date(EARLIER)));
    expect(changesOf(moved, "plan_completion_records")[0].date).toBe("2025-03-14");
    expect(updatePlanCompletionRecord(context(data), { id: "t" }, 0.4, TODAY)).toBeNull();
  });

  it("uploads the record alone when its plan is gone from the document", () => {
    const result = planOf(updatePlanCompletionRecord(context(doc({ plan_completion_records: records })), { id: "r" }, 5, TODAY));
    expect(uploadShape(result)).toEqual(["uploadGoalData:plan_completion_records"]);
  });

  it("deleting a record recomputes the plan without it", () => {
    const result = planOf(deletePlanCompletionRecord(context(doc({ plans: [whole], plan_completion_records: records })), { id: "t" }));
    expect(changesOf(result, "plan_completion_records")).toMatchObject([{ id: "t", status: "deleted" }]);
    expect(changesOf(result, "plans")).toMatchObject([{ today_completed_count: 0, total_completed_count: 1 }]);
    expect(result.success).toBe("记录已删除");
  });
});

describe("plan groups and plans", () => {
  const data = doc({
    plan_groups: [
      { id: "g1", task_list_id: "G", sort_order: 0 },
      { id: "g2", task_list_id: "G", sort_order: 4, status: "deleted" },
    ],
    task_items: [
      { id: "i0", task_list_id: "G", type: "GOAL", entity_id: "goal", sort_order: 0 },
      { id: "i1", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "g1", sort_order: 1 },
      { id: "i9", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "g2", sort_order: 9, status: "deleted" },
    ],
    plans: [
      { id: "p1", plan_group_id: "g1" },
      { id: "p2", plan_group_id: "g1", status: "permanently_deleted" },
    ],
  });

  it("createPlanGroup places the group after the live ones, uploading the goal domain first", () => {
    const result = planOf(createPlanGroup(context(data), "G", " 阅读 "));
    const [group] = changesOf(result, "plan_groups");
    expect(group).toMatchObject({ name: "阅读", task_list_id: "G", sort_order: 1, status: "active" });
    expect(changesOf(result, "task_items")).toMatchObject([{ type: "GOAL_PLAN_GROUP", entity_id: group.id, sort_order: 2 }]);
    expect(uploadShape(result)).toEqual(["uploadGoalData:plan_groups", "uploadSync:task_items"]);
    expect(result.success).toBe("计划组已创建");
    expect(createPlanGroup(context(data), "G", "  ")).toBeNull();
  });

  it("renamePlanGroup trims and ignores an empty name", () => {
    expect(changesOf(planOf(renamePlanGroup(context(data), { id: "g1" }, " 新 ")), "plan_groups")[0].name).toBe("新");
    expect(renamePlanGroup(context(data), { id: "g1" }, "")).toBeNull();
  });

  it("deletePlanGroup takes its live plans and placements along", () => {
    const result = planOf(deletePlanGroup(context(data), { id: "g1" }));
    expect(changesOf(result, "plans").map((plan) => plan.id)).toEqual(["p1"]);
    expect(changesOf(result, "task_items").map((item) => item.id)).toEqual(["i1"]);
    expect(uploadShape(result)).toEqual(["uploadGoalData:plan_groups,plans", "uploadSync:task_items"]);
  });

  it("deletePlanGroup sends no sync upload when the group has no placement", () => {
    const bare = doc({ plan_groups: [{ id: "g" }] });
    expect(uploadShape(planOf(deletePlanGroup(context(bare), { id: "g" })))).toEqual(["uploadGoalData:plan_groups,plans"]);
  });

  it.each([
    ["savePlan", () => savePlan(context(data), { id: "p1", name: "跑步" }), "计划已保存", { name: "跑步" }],
    ["deletePlan", () => deletePlan(context(data), { id: "p1" }), "计划已删除", { status: "deleted" }],
    ["setPlanCompleted true", () => setPlanCompleted(context(data), { id: "p1" }, true), "计划已完成", { status: "completed" }],
    ["setPlanCompleted false", () => setPlanCompleted(context(data), { id: "p1" }, false), "计划已恢复", { status: "active" }],
  ])("%s", (_, run, success, fields) => {
    const result = planOf(run());
    expect(changesOf(result, "plans")).toMatchObject([{ id: "p1", ...fields, updated_at: NOW }]);
    expect(uploadShape(result)).toEqual(["uploadGoalData:plans"]);
    expect(result.success).toBe(success);
  });
});
