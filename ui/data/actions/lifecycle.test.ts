import { describe, expect, it } from "vitest";
import { applyChanges } from "./apply";
import {
  StatusPatchBuilder,
  lifecyclePatchPlan,
  lifecyclePatchSize,
  patchLifecycleData,
  replaceLifecycleEntities,
} from "./lifecycle";
import { doc, uploadShape } from "./testFixtures";
import { planUploads } from "./effect";

describe("lifecycle patches", () => {
  const data = doc({
    task_lists: [{ id: "L", status: "deleted" }],
    todos: [{ id: "t", status: "deleted" }],
    plans: [{ id: "p", status: "deleted" }],
    water_goals: [{ id: "w", status: "deleted" }],
    event_records: [{ id: "r" }],
  });

  it("replaceLifecycleEntities replaces by id and never adds", () => {
    const collection = [{ id: "a", v: 1 }, { id: "b", v: 1 }];
    expect(replaceLifecycleEntities(collection, [])).toBe(collection);
    expect(replaceLifecycleEntities(collection, undefined)).toBe(collection);
    expect(replaceLifecycleEntities(collection, [{ id: "b", v: 2 }, { id: "new", v: 2 }])).toEqual([{ id: "a", v: 1 }, { id: "b", v: 2 }]);
  });

  it("patchLifecycleData and the committed plan change the same records", () => {
    const patch = { taskLists: [{ id: "L", status: "active" }], plans: [{ id: "p", status: "active" }, { id: "ghost" }] };
    const patched = patchLifecycleData(data, patch);
    expect(patched.task_lists).toEqual([{ id: "L", status: "active" }]);
    expect(patched.plans).toEqual([{ id: "p", status: "active" }]);
    expect(patched.todos).toBe(data.todos);
    const plan = lifecyclePatchPlan(patch, "项目已恢复");
    const applied = applyChanges(data, plan.changes);
    expect(applied.task_lists).toEqual(patched.task_lists);
    expect(applied.plans).toEqual(patched.plans);
  });

  it("counts the records of a patch", () => {
    expect(lifecyclePatchSize({})).toBe(0);
    expect(lifecyclePatchSize({ todos: [{ id: "a" }, { id: "b" }], weightRecords: [{ id: "c" }] })).toBe(3);
  });

  it("uploads only the domains it touches, in the fixed order, with only the lists it holds", () => {
    const plan = lifecyclePatchPlan(
      {
        weightGoals: [{ id: "k" }],
        countdowns: [{ id: "c" }],
        planGroups: [{ id: "g" }],
        todos: [{ id: "t" }],
        taskLists: [],
      },
      "项目已永久删除",
      "已恢复到本地，稍后同步",
    );
    expect(uploadShape(plan)).toEqual(["uploadSync:todos", "uploadGoalData:plan_groups", "uploadCountdowns", "uploadWeightData:weight_goals"]);
    expect(plan).toMatchObject({ success: "项目已永久删除", failurePrefix: "已恢复到本地，稍后同步" });
    expect(plan.changes.map((change) => change.key)).toEqual(["todos", "plan_groups", "countdowns", "weight_goals"]);
  });

  it("an empty patch uploads nothing and still has its message", () => {
    const plan = lifecyclePatchPlan({}, "最近删除已清空");
    expect(planUploads(plan)).toEqual([]);
    expect(plan.success).toBe("最近删除已清空");
  });

  it("builds status changes once per record, stamped with the one time, skipping records already there", () => {
    const patch = new StatusPatchBuilder(9)
      .set("focusItems", [{ id: "e" }, { id: "f", status: "Archived" }], "normal")
      .set("taskItems", [{ id: "i" }, { id: "j", status: "paused", note: "kept" }], "active")
      .set("todos", [{ id: "t" }, { id: "u", status: "permanently_deleted" }], "permanently_deleted")
      .set("todos", [{ id: "t", status: "deleted" }], "permanently_deleted")
      .build();
    expect(patch).toEqual({
      focusItems: [{ id: "f", status: "normal", updated_at: 9 }],
      taskItems: [{ id: "j", status: "active", note: "kept", updated_at: 9 }],
      todos: [{ id: "t", status: "permanently_deleted", updated_at: 9 }],
    });
  });
});
