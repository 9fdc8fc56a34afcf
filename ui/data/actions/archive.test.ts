import { describe, expect, it } from "vitest";
import type { SyncData } from "../../model/entities";
import { restoreArchivedItem } from "./archive";
import type { DataActionPlan } from "./effect";
import { EARLIER, NOW, context, doc, planOf, uploadShape } from "./testFixtures";

/** "collection:id=status" for every changed record, after checking each carries the one time. */
function statusChanges(plan: DataActionPlan): string[] {
  return plan.changes.flatMap((change) =>
    change.records.map((record) => {
      expect(record.updated_at).toBe(NOW);
      return `${change.key}:${record.id}=${record.status}`;
    }),
  );
}

const data: SyncData = doc({
  task_lists: [
    { id: "G", type: "GOAL", name: "年度目标", status: "paused", updated_at: EARLIER },
    { id: "N", type: "NORMAL", status: "ABANDONED", updated_at: EARLIER },
    { id: "gone", type: "GOAL", status: "permanently_deleted" },
  ],
  task_items: [
    { id: "iGoal", task_list_id: "G", type: "GOAL", entity_id: "goal", status: "paused" },
    { id: "iGroup", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "pg", status: "active" },
    { id: "iTrash", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "pgTrash", status: "deleted" },
    { id: "iTomb", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "pgTomb", status: "permanently_deleted" },
    { id: "iOwn", task_list_id: "other", type: "GOAL_PLAN_GROUP", entity_id: "pgAlone", status: "completed" },
    { id: "iEvent", task_list_id: "N", type: "EVENT_ITEM", entity_id: "e", status: "archived" },
    { id: "iEventGone", task_list_id: "N", type: "EVENT_ITEM", entity_id: "e", status: "deleted" },
  ],
  goals: [{ id: "goal", task_list_id: "G", status: "paused" }],
  plan_groups: [
    { id: "pg", task_list_id: "G", status: "paused", name: "读书" },
    { id: "pgTrash", task_list_id: "G", status: "deleted" },
    { id: "pgTomb", task_list_id: "G", status: "permanently_deleted" },
    { id: "pgAlone", task_list_id: "other", status: "completed" },
  ],
  plans: [
    { id: "p1", plan_group_id: "pg", status: "completed", name: "每日一章" },
    { id: "p2", plan_group_id: "pg" },
    { id: "p3", plan_group_id: "pg", status: "deleted" },
    { id: "p4", plan_group_id: "pg", status: "Permanently_Deleted" },
    { id: "p5", plan_group_id: "pgTrash", status: "paused" },
    { id: "p6", plan_group_id: "pgAlone", status: "abandoned" },
  ],
  focus_items: [
    { id: "e", task_list_id: "N", status: "archived", name: "跑步" },
    { id: "eTrash", task_list_id: "N", status: "deleted" },
  ],
});

describe("restoreArchivedItem", () => {
  it("restores a goal list with its placements, goal, groups and their plans, leaving trash and tombstones", () => {
    const plan = planOf(restoreArchivedItem(context(data), "G", "goal_task_list"));
    expect(statusChanges(plan)).toEqual([
      "task_lists:G=active",
      "task_items:iGoal=active",
      "goals:goal=active",
      "plan_groups:pg=active",
      "plans:p1=active",
    ]);
    expect(uploadShape(plan)).toEqual(["uploadSync:task_lists,task_items", "uploadGoalData:goals,plan_groups,plans"]);
    expect(plan).toMatchObject({ success: "项目已恢复", failurePrefix: "已恢复到本地，稍后同步" });
    expect(plan.busy).toBeFalsy();
  });

  it("keeps every other field of the restored records", () => {
    const plan = planOf(restoreArchivedItem(context(data), "pg", "plan_group"));
    const group = plan.changes.find((change) => change.key === "plan_groups")?.records[0];
    expect(group).toEqual({ id: "pg", task_list_id: "G", status: "active", name: "读书", updated_at: NOW });
  });

  it.each([
    ["a normal list", "N", "normal_task_list", ["task_lists:N=active", "task_items:iEvent=active"], ["uploadSync:task_lists,task_items"]],
    [
      "a plan group with its plans and its placement",
      "pgAlone",
      "plan_group",
      ["task_items:iOwn=active", "plan_groups:pgAlone=active", "plans:p6=active"],
      ["uploadSync:task_items", "uploadGoalData:plan_groups,plans"],
    ],
    ["a plan", "p1", "plan", ["plans:p1=active"], ["uploadGoalData:plans"]],
    [
      "an event, which becomes normal",
      "e",
      "event",
      ["task_items:iEvent=active", "focus_items:e=normal"],
      ["uploadSync:focus_items,task_items"],
    ],
  ])("restores %s", (_, id, kind, changes, uploads) => {
    const plan = planOf(restoreArchivedItem(context(data), id, kind));
    expect(statusChanges(plan)).toEqual(changes);
    expect(uploadShape(plan)).toEqual(uploads);
  });

  it.each([
    ["a missing record", "nope", "plan"],
    ["a tombstoned list", "gone", "goal_task_list"],
    ["a plan in the trash", "p3", "plan"],
    ["an event in the trash", "eTrash", "event"],
    ["a plan already active", "p2", "plan"],
    ["an unknown kind", "p1", "todo"],
  ])("does nothing for %s", (_, id, kind) => {
    expect(restoreArchivedItem(context(data), id, kind)).toBeNull();
  });
});
