import { describe, expect, it } from "vitest";
import { DAY_MS } from "../../schedule/dates";
import type { SyncData } from "../../model/entities";
import { applyChanges } from "./apply";
import { planUploads, type DataActionPlan } from "./effect";
import { deleteTaskList } from "./taskLists";
import { deleteTodo } from "./todos";
import { cleanupExpiredTrash, emptyTrash, permanentlyDeleteItem, restoreDeletedItem } from "./trash";
import { NOW, context, doc, planOf, uploadShape } from "./testFixtures";

/** "collection:id=status" for every changed record, after checking each carries the one time. */
function statusChanges(plan: DataActionPlan): string[] {
  return plan.changes.flatMap((change) =>
    change.records.map((record) => {
      expect(record.updated_at).toBe(NOW);
      return `${change.key}:${record.id}=${record.status}`;
    }),
  );
}

/** When the lists went to the trash, and an older deletion of something else. */
const DELETED = NOW - 5 * DAY_MS;
const BEFORE = NOW - 9 * DAY_MS;
const trashed = (updated_at = DELETED) => ({ status: "deleted", updated_at });

const data: SyncData = doc({
  task_lists: [
    { id: "G", type: "GOAL", ...trashed() },
    { id: "N", type: "NORMAL", ...trashed() },
    { id: "T", type: "TODO", ...trashed() },
    { id: "live", type: "TODO", status: "active" },
    { id: "tomb", type: "TODO", status: "permanently_deleted" },
  ],
  task_items: [
    { id: "iG1", task_list_id: "G", type: "GOAL", entity_id: "goal", ...trashed() },
    { id: "iG2", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "pgOld", ...trashed(BEFORE) },
    { id: "iGTomb", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "pgTomb", status: "permanently_deleted" },
    { id: "iN1", task_list_id: "N", type: "EVENT_ITEM", entity_id: "e1", ...trashed() },
    { id: "iN2", task_list_id: "N", type: "EVENT_ITEM", entity_id: "eOld", ...trashed(BEFORE) },
    { id: "iNW", task_list_id: "N", type: "WATER", entity_id: "w", ...trashed() },
    { id: "iE1", task_list_id: "N", type: "EVENT_ITEM", entity_id: "eAlone", ...trashed(BEFORE) },
    { id: "iE2", task_list_id: "M", type: "event_item", entity_id: "eAlone", status: "archived" },
    { id: "iE5", task_list_id: "M", type: "EVENT_ITEM", entity_id: "eAlone", status: "active" },
    { id: "iE3", task_list_id: "M", type: "EVENT_ITEM", entity_id: "eAlone", status: "permanently_deleted" },
    { id: "iE4", task_list_id: "M", type: "GOAL", entity_id: "eAlone", ...trashed(BEFORE) },
    { id: "iK1", task_list_id: "M", type: "WEIGHT", entity_id: "k", status: "deleted" },
    { id: "iK2", task_list_id: "M", type: "WEIGHT", entity_id: "k", status: "permanently_deleted" },
  ],
  goals: [{ id: "goal", task_list_id: "G", ...trashed() }],
  plan_groups: [
    { id: "pg", task_list_id: "G", ...trashed() },
    { id: "pgOld", task_list_id: "G", ...trashed(BEFORE) },
    { id: "pgTomb", task_list_id: "G", status: "permanently_deleted" },
  ],
  plans: [
    { id: "p1", plan_group_id: "pg", ...trashed() },
    { id: "p2", plan_group_id: "pgOld", ...trashed(BEFORE) },
    { id: "p3", plan_group_id: "pg", status: "permanently_deleted" },
    { id: "p4", plan_group_id: "pgTomb", ...trashed() },
  ],
  plan_completion_records: [
    { id: "c1", plan_id: "p1", ...trashed() },
    { id: "c2", plan_id: "p1", status: "active" },
  ],
  focus_items: [
    { id: "e1", task_list_id: "N", ...trashed() },
    { id: "eOld", task_list_id: "N", ...trashed(BEFORE) },
    { id: "eAlone", task_list_id: "M", ...trashed(BEFORE), name: "跑步" },
    { id: "eLive", task_list_id: "N", status: "normal" },
  ],
  water_goals: [{ id: "w", task_list_id: "N", ...trashed() }],
  water_records: [
    { id: "wr1", water_goal_id: "w", ...trashed() },
    { id: "wr2", water_goal_id: "w", status: "permanently_deleted" },
    { id: "wr3", water_goal_id: "w", status: "active" },
  ],
  weight_goals: [
    { id: "kOld", task_list_id: "N", ...trashed(BEFORE) },
    { id: "k", task_list_id: "M", ...trashed(BEFORE) },
  ],
  weight_records: [
    { id: "kr1", weight_goal_id: "k", ...trashed(BEFORE) },
    { id: "kr2", weight_goal_id: "k", status: "active" },
  ],
  todos: [
    { id: "t", task_list_id: "T", ...trashed(), name: "买菜" },
    { id: "tSub", task_list_id: "T", parent_id: "t", ...trashed() },
    { id: "tSubLive", task_list_id: "T", parent_id: "t", status: "active" },
    { id: "tSubTomb", task_list_id: "T", parent_id: "t", status: "permanently_deleted" },
    { id: "tLive", task_list_id: "T", status: "active" },
    { id: "tTomb", task_list_id: "T", status: "permanently_deleted" },
  ],
  todo_execution_records: [
    { id: "x1", todo_id: "t", ...trashed() },
    { id: "x2", todo_id: "t", status: "completed" },
    { id: "x3", todo_id: "tSub", status: "scheduled" },
  ],
  todo_groups: [
    { id: "grp", task_list_id: "T", ...trashed() },
    { id: "grpLive", task_list_id: "T", status: "active" },
  ],
  event_records: [{ id: "r", event_id: "e1", status: "deleted", updated_at: BEFORE }],
});

describe("restoreDeletedItem", () => {
  it.each([
    [
      "a goal list with its goal, groups and their plans (whenever they were deleted)",
      "G",
      "task_list",
      false,
      [
        "task_lists:G=active",
        "task_items:iG1=active",
        "task_items:iG2=active",
        "goals:goal=active",
        "plan_groups:pg=active",
        "plan_groups:pgOld=active",
        "plans:p1=active",
        "plans:p2=active",
      ],
      ["uploadSync:task_lists,task_items", "uploadGoalData:goals,plan_groups,plans"],
    ],
    [
      "a normal list with only what was deleted together with it",
      "N",
      "task_list",
      false,
      [
        "task_lists:N=active",
        "task_items:iN1=active",
        "task_items:iNW=active",
        "focus_items:e1=normal",
        "water_goals:w=active",
        "water_records:wr1=active",
      ],
      ["uploadSync:focus_items,task_lists,task_items", "uploadWaterData:water_goals,water_records"],
    ],
    ["a todo list without its todos", "T", "task_list", false, ["task_lists:T=active"], ["uploadSync:task_lists"]],
    [
      "a todo with its deleted sub-todos and execution records",
      "t",
      "todo",
      false,
      ["todos:t=active", "todos:tSub=active", "todo_execution_records:x1=active"],
      ["uploadSync:todos,todo_execution_records"],
    ],
    [
      "a todo together with its deleted list",
      "t",
      "todo",
      true,
      ["task_lists:T=active", "todos:t=active", "todos:tSub=active", "todo_execution_records:x1=active"],
      ["uploadSync:task_lists,todos,todo_execution_records"],
    ],
    [
      "an event with its placements, never a tombstone",
      "eAlone",
      "event",
      false,
      ["task_items:iE1=active", "task_items:iE2=active", "focus_items:eAlone=normal"],
      ["uploadSync:focus_items,task_items"],
    ],
    [
      "a weight card with its deleted records and every placement naming it",
      "k",
      "weight_goal",
      false,
      ["task_items:iK1=active", "weight_goals:k=active", "weight_records:kr1=active"],
      ["uploadSync:task_items", "uploadWeightData:weight_goals,weight_records"],
    ],
  ])("restores %s", (_, id, kind, withList, changes, uploads) => {
    const plan = planOf(restoreDeletedItem(context(data), id, kind, withList));
    expect(statusChanges(plan)).toEqual(changes);
    expect(uploadShape(plan)).toEqual(uploads);
    expect(plan.success).toBe("项目已恢复");
    expect(plan.failurePrefix).toBeUndefined();
  });

  it("keeps the rest of each record", () => {
    const plan = planOf(restoreDeletedItem(context(data), "eAlone", "event"));
    expect(applyChanges(data, plan.changes).focus_items.find((event) => event.id === "eAlone")).toEqual({
      id: "eAlone",
      task_list_id: "M",
      name: "跑步",
      status: "normal",
      updated_at: NOW,
    });
  });

  it.each([
    ["a missing record", "nope", "todo"],
    ["a tombstone", "tomb", "task_list"],
    ["a live record", "tLive", "todo"],
    ["a kind the trash does not hold", "p1", "plan"],
  ])("does nothing for %s", (_, id, kind) => {
    expect(restoreDeletedItem(context(data), id, kind)).toBeNull();
  });

  it.each([
    [
      "a goal list",
      doc({
        task_lists: [{ id: "G", type: "GOAL", updated_at: 1 }],
        task_items: [{ id: "i", task_list_id: "G", type: "GOAL", entity_id: "g", updated_at: 1 }],
        goals: [{ id: "g", task_list_id: "G", updated_at: 1 }],
        plan_groups: [{ id: "pg", task_list_id: "G", updated_at: 1 }],
        plans: [{ id: "p", plan_group_id: "pg", updated_at: 1 }],
      }),
    ],
    [
      "a todo list",
      doc({
        task_lists: [{ id: "G", type: "TODO", updated_at: 1 }],
        task_items: [{ id: "i", task_list_id: "G", type: "EVENT_ITEM", entity_id: "x", updated_at: 1 }],
        todos: [{ id: "t", task_list_id: "G", updated_at: 1 }],
      }),
    ],
  ])("brings back what deleting %s took, except its todos", (_, before) => {
    const deleted = applyChanges(before, planOf(deleteTaskList({ ...context(before), now: DELETED }, { id: "G" })).changes);
    const restored = applyChanges(deleted, planOf(restoreDeletedItem(context(deleted), "G", "task_list")).changes);
    const lifecycleOf = (document: SyncData) =>
      [...document.task_lists, ...document.task_items, ...document.goals, ...document.plan_groups, ...document.plans].map(
        (record) => [record.id, record.status],
      );
    expect(lifecycleOf(restored)).toEqual(lifecycleOf(before).map(([id]) => [id, "active"]));
    expect(restored.todos).toEqual(deleted.todos);
    expect(restored.todos.every((todo) => todo.status === "deleted")).toBe(true);
  });

  it("brings back a deleted todo and its sub-todos as they were", () => {
    const before = doc({ todos: [{ id: "t", name: "买菜", updated_at: 1 }, { id: "s", parent_id: "t", status: "active", updated_at: 1 }] });
    const deleted = applyChanges(before, planOf(deleteTodo({ ...context(before), now: DELETED }, { id: "t" })).changes);
    const restored = applyChanges(deleted, planOf(restoreDeletedItem(context(deleted), "t", "todo")).changes);
    expect(restored.todos).toEqual([
      { id: "t", name: "买菜", status: "active", updated_at: NOW },
      { id: "s", parent_id: "t", status: "active", updated_at: NOW },
    ]);
  });
});

describe("permanentlyDeleteItem", () => {
  it.each([
    [
      "a goal list with its deleted groups, their deleted plans and those plans' deleted check-ins",
      "G",
      "task_list",
      [
        "task_lists:G=permanently_deleted",
        "task_items:iG1=permanently_deleted",
        "task_items:iG2=permanently_deleted",
        "goals:goal=permanently_deleted",
        "plan_groups:pg=permanently_deleted",
        "plan_groups:pgOld=permanently_deleted",
        "plans:p1=permanently_deleted",
        "plans:p2=permanently_deleted",
        "plan_completion_records:c1=permanently_deleted",
      ],
    ],
    [
      "a todo list with its deleted todos and groups and every execution record of those todos",
      "T",
      "task_list",
      [
        "task_lists:T=permanently_deleted",
        "todos:t=permanently_deleted",
        "todos:tSub=permanently_deleted",
        "todo_groups:grp=permanently_deleted",
        "todo_execution_records:x1=permanently_deleted",
        "todo_execution_records:x2=permanently_deleted",
        "todo_execution_records:x3=permanently_deleted",
      ],
    ],
    [
      "a normal list with its deleted events and cards and every record of those cards",
      "N",
      "task_list",
      [
        "task_lists:N=permanently_deleted",
        "task_items:iN1=permanently_deleted",
        "task_items:iN2=permanently_deleted",
        "task_items:iNW=permanently_deleted",
        "task_items:iE1=permanently_deleted",
        "focus_items:e1=permanently_deleted",
        "focus_items:eOld=permanently_deleted",
        "water_goals:w=permanently_deleted",
        "water_records:wr1=permanently_deleted",
        "water_records:wr3=permanently_deleted",
        "weight_goals:kOld=permanently_deleted",
      ],
    ],
    [
      "a todo with all its sub-todos and their execution records",
      "t",
      "todo",
      [
        "todos:t=permanently_deleted",
        "todos:tSub=permanently_deleted",
        "todos:tSubLive=permanently_deleted",
        "todo_execution_records:x1=permanently_deleted",
        "todo_execution_records:x2=permanently_deleted",
        "todo_execution_records:x3=permanently_deleted",
      ],
    ],
    [
      "an event with its placements",
      "eAlone",
      "event",
      [
        "task_items:iE1=permanently_deleted",
        "task_items:iE2=permanently_deleted",
        "task_items:iE5=permanently_deleted",
        "focus_items:eAlone=permanently_deleted",
      ],
    ],
    [
      "a weight card with all its records and placements",
      "k",
      "weight_goal",
      ["task_items:iK1=permanently_deleted", "weight_goals:k=permanently_deleted", "weight_records:kr1=permanently_deleted", "weight_records:kr2=permanently_deleted"],
    ],
  ])("clears %s", (_, id, kind, changes) => {
    const plan = planOf(permanentlyDeleteItem(context(data), id, kind));
    expect(statusChanges(plan)).toEqual(changes);
    expect(plan.success).toBe("项目已永久删除");
  });

  it("uploads each domain it touched, sync first", () => {
    const plan = planOf(permanentlyDeleteItem(context(data), "N", "task_list"));
    expect(uploadShape(plan)).toEqual([
      "uploadSync:focus_items,task_lists,task_items",
      "uploadWaterData:water_goals,water_records",
      "uploadWeightData:weight_goals",
    ]);
  });

  it.each([
    ["a live record, restored elsewhere meanwhile", "live", "task_list"],
    ["a tombstone", "tTomb", "todo"],
    ["a missing record", "nope", "event"],
  ])("does nothing for %s", (_, id, kind) => {
    expect(permanentlyDeleteItem(context(data), id, kind)).toBeNull();
  });
});

describe("emptyTrash", () => {
  it("turns every deleted record of the lifecycle collections into a tombstone and nothing else", () => {
    const plan = planOf(emptyTrash(context(data)));
    const changes = statusChanges(plan);
    const deletedIds = Object.entries(data)
      .filter(([key]) => key !== "event_records")
      .flatMap(([, records]) => (Array.isArray(records) ? records : []))
      .filter((record) => record.status === "deleted")
      .map((record) => record.id)
      .sort();
    expect(changes.map((change) => change.replace(/^.*:(.*)=.*$/, "$1")).sort()).toEqual(deletedIds);
    expect(changes.every((change) => change.endsWith("=permanently_deleted"))).toBe(true);
    expect(plan.changes.map((change) => change.key)).not.toContain("event_records");
    expect(plan.success).toBe("最近删除已清空");
  });

  it("still reports an empty trash as emptied, without any upload", () => {
    const plan = planOf(emptyTrash(context(doc({ todos: [{ id: "t" }, { id: "x", status: "permanently_deleted" }] }))));
    expect(plan.changes).toEqual([]);
    expect(planUploads(plan)).toEqual([]);
    expect(plan.success).toBe("最近删除已清空");
  });
});

describe("cleanupExpiredTrash", () => {
  const ageOf = (days: number) => NOW - days * DAY_MS;

  it.each([
    ["deleted 31 days ago", true, { status: "deleted", updated_at: ageOf(31) }],
    ["deleted 29 days ago", false, { status: "deleted", updated_at: ageOf(29) }],
    ["deleted exactly 30 days ago", false, { status: "deleted", updated_at: ageOf(30) }],
    ["deleted 40 days ago, time in seconds", true, { status: "Deleted", updated_at: Math.floor(ageOf(40) / 1000) }],
    ["deleted without a time", false, { status: "deleted" }],
    ["live and old", false, { status: "active", updated_at: ageOf(400) }],
    ["that is a tombstone", false, { status: "permanently_deleted", updated_at: ageOf(400) }],
  ])("a plan %s is cleared: %s", (_, cleared, fields) => {
    const outcome = cleanupExpiredTrash(context(doc({ plans: [{ id: "p", ...fields }] })));
    if (!cleared) {
      expect(outcome).toBeNull();
      return;
    }
    const plan = planOf(outcome);
    expect(statusChanges(plan)).toEqual(["plans:p=permanently_deleted"]);
    expect(uploadShape(plan)).toEqual(["uploadGoalData:plans"]);
    expect(plan.success).toBe("已自动清理超过30天的项目");
  });

  it("clears a whole expired list at once and leaves the recent trash", () => {
    const plan = planOf(
      cleanupExpiredTrash(
        context(
          doc({
            task_lists: [{ id: "L", status: "deleted", updated_at: ageOf(31) }],
            todos: [
              { id: "old", task_list_id: "L", status: "deleted", updated_at: ageOf(31) },
              { id: "recent", task_list_id: "L", status: "deleted", updated_at: ageOf(2) },
            ],
            focus_sessions: [{ id: "s", status: "deleted", updated_at: ageOf(90) }],
          }),
        ),
      ),
    );
    expect(statusChanges(plan)).toEqual(["task_lists:L=permanently_deleted", "todos:old=permanently_deleted"]);
  });
});
