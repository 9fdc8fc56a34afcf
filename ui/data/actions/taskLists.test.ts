import { describe, expect, it } from "vitest";
import { createInitialAppState } from "../appState";
import type { SyncData } from "../../model/entities";
import { applyChanges } from "./apply";
import { createGoalTaskList, deleteTaskList, reorderTaskLists, saveTaskList } from "./taskLists";
import { NOW, EARLIER, changesOf, context, doc, planOf, uploadShape } from "./testFixtures";
import type { DataActionPlan } from "./effect";

/** The state after the plan: records applied, then its view change. */
function after(data: SyncData, plan: DataActionPlan, ui: Partial<ReturnType<typeof createInitialAppState>["ui"]> = {}) {
  const base = createInitialAppState({ apiBase: "http://s/", auth: null, path: "/app/tasks" });
  const applied = { ...base, ui: { ...base.ui, ...ui }, data: applyChanges(data, plan.changes) };
  return plan.view ? plan.view(applied) : applied;
}

describe("saveTaskList", () => {
  const data = doc({ task_lists: [{ id: "L1", name: "工作", type: "TODO", icon: "", sort_order: 0, extra: "kept", updated_at: EARLIER }] });

  it.each([
    [{ name: "  " }, "请填写清单名称"],
    [{ name: "新名", task_list_id: "missing" }, "清单不存在"],
  ])("refuses %j with %s", (form, refusal) => {
    expect(saveTaskList(context(data), form)).toEqual({ refusal });
  });

  it("renames an existing list, keeping its other fields, and closes the dialog", () => {
    const plan = planOf(saveTaskList(context(data), { task_list_id: "L1", name: " 生活 ", icon: "emoji:🍎", type: "GOAL" }));
    expect(changesOf(plan, "task_lists")).toEqual([
      { id: "L1", name: "生活", type: "TODO", icon: "emoji:🍎", sort_order: 0, extra: "kept", updated_at: NOW },
    ]);
    expect(uploadShape(plan)).toEqual(["uploadSync:task_lists"]);
    expect(plan).toMatchObject({ success: "清单已更新", busy: true });
    expect(after(data, plan, { modal: { type: "task-list", taskListId: "L1", taskListType: "TODO" } }).ui.modal).toEqual({ type: null });
  });

  it.each([
    ["TODO", "TODO", "待办清单已创建"],
    ["normal", "NORMAL", "普通清单已创建"],
    ["SOMETHING", "NORMAL", "普通清单已创建"],
  ])("creates a %s list as %s, first in the collection and selected", (type, stored, success) => {
    const plan = planOf(saveTaskList(context(data), { name: "新清单", type, icon: "" }));
    const [list] = changesOf(plan, "task_lists");
    expect(list).toMatchObject({ name: "新清单", type: stored, sort_order: 1, status: "active", created_at: NOW, updated_at: NOW });
    expect(plan.success).toBe(success);
    const state = after(data, plan, { selectedEventId: "E", todoViewMode: "board" });
    expect(state.data.task_lists[0].id).toBe(list.id);
    expect(state.ui).toMatchObject({ selectedTaskListId: list.id, selectedEventId: null, todoViewMode: "list", modal: { type: null } });
  });

  it("hands a new goal list to createGoalTaskList", () => {
    const plan = planOf(saveTaskList(context(data), { name: "年度目标", type: "goal", icon: "mdi:target" }));
    expect(plan.success).toBe("目标清单已创建");
  });
});

describe("createGoalTaskList", () => {
  it("makes the list, its goal, the default plan group and both placements, uploaded sync then goal", () => {
    const plan = planOf(createGoalTaskList(context(doc()), "读书", "mdi:book"));
    const [list] = changesOf(plan, "task_lists");
    const [goal] = changesOf(plan, "goals");
    const [group] = changesOf(plan, "plan_groups");
    expect(list).toMatchObject({ type: "GOAL", name: "读书", sort_order: 0 });
    expect(goal).toMatchObject({ task_list_id: list.id, title: "读书", start_date: NOW, end_date: 0, status: "active" });
    expect(group).toMatchObject({ task_list_id: list.id, name: "默认计划组", sort_order: 0 });
    expect(changesOf(plan, "task_items").map((item) => [item.type, item.entity_id, item.sort_order, item.is_visible])).toEqual([
      ["GOAL", goal.id, 0, true],
      ["GOAL_PLAN_GROUP", group.id, 1, true],
    ]);
    expect(uploadShape(plan)).toEqual(["uploadSync:task_lists,task_items", "uploadGoalData:goals,plan_groups"]);
    expect(after(doc(), plan).ui.selectedTaskListId).toBe(list.id);
  });
});

describe("reorderTaskLists", () => {
  it("gives each named list its position, runs without a token and reports reorders as such", () => {
    const data = doc({ task_lists: [{ id: "a", sort_order: 0 }, { id: "b", sort_order: 1 }] });
    const plan = planOf(reorderTaskLists(context(data), ["b", "missing", "a"]));
    expect(changesOf(plan, "task_lists").map((list) => [list.id, list.sort_order])).toEqual([
      ["b", 0],
      ["a", 2],
    ]);
    expect(plan).toMatchObject({ withoutToken: true, failurePrefix: "排序已保存本地，稍后同步" });
    expect(plan.success).toBeUndefined();
  });
});

describe("deleteTaskList", () => {
  const data = doc({
    task_lists: [
      { id: "T", type: "TODO", name: "待办" },
      { id: "G", type: "GOAL", name: "目标" },
      { id: "N", name: "普通" },
    ],
    task_items: [
      { id: "iT", task_list_id: "T", type: "EVENT_ITEM", entity_id: "x" },
      { id: "iG", task_list_id: "G", type: "GOAL", entity_id: "goal" },
      { id: "iN", task_list_id: "N", type: "EVENT_ITEM", entity_id: "e1" },
      { id: "iGone", task_list_id: "N", type: "EVENT_ITEM", entity_id: "e9", status: "permanently_deleted" },
    ],
    todos: [
      { id: "t1", task_list_id: "T" },
      { id: "t2", task_list_id: "T", status: "deleted", updated_at: EARLIER },
      { id: "t3", task_list_id: "T", status: "permanently_deleted" },
    ],
    todo_groups: [{ id: "grp", task_list_id: "T" }],
    goals: [{ id: "goal", task_list_id: "G" }],
    plan_groups: [
      { id: "pg", task_list_id: "G" },
      { id: "pgOld", task_list_id: "G", status: "deleted" },
    ],
    plans: [
      { id: "p1", plan_group_id: "pg" },
      { id: "p2", plan_group_id: "pgOld" },
      { id: "p3", plan_group_id: "pg", status: "permanently_deleted" },
    ],
    focus_items: [
      { id: "e1", task_list_id: "N" },
      { id: "e2", task_list_id: "N", status: "archived" },
    ],
    countdowns: [{ id: "c", task_list_id: "N" }],
  });
  const ids = (records: { id: string }[]) => records.map((record) => record.id);

  it("takes a todo list's live todos and placements to the trash, never its groups or tombstones", () => {
    const plan = planOf(deleteTaskList(context(data), { id: "T" }));
    expect(changesOf(plan, "task_lists")).toEqual([{ id: "T", type: "TODO", name: "待办", status: "deleted", updated_at: NOW }]);
    expect(ids(changesOf(plan, "todos"))).toEqual(["t1"]);
    expect(ids(changesOf(plan, "task_items"))).toEqual(["iT"]);
    expect(changesOf(plan, "todo_groups")).toEqual([]);
    expect(plan.success).toBe("待办清单已删除");
    expect(uploadShape(plan)).toEqual(["uploadSync:focus_items,task_lists,task_items,todos"]);
  });

  it("takes a goal list's goal, groups and their plans along, then uploads the goal domain", () => {
    const plan = planOf(deleteTaskList(context(data), { id: "G" }));
    expect(ids(changesOf(plan, "goals"))).toEqual(["goal"]);
    expect(ids(changesOf(plan, "plan_groups"))).toEqual(["pg"]);
    expect(ids(changesOf(plan, "plans"))).toEqual(["p1", "p2"]);
    expect(changesOf(plan, "plans").every((plan) => plan.status === "deleted" && plan.updated_at === NOW)).toBe(true);
    expect(plan.success).toBe("目标清单已删除");
    expect(uploadShape(plan)).toEqual([
      "uploadSync:focus_items,task_lists,task_items,todos",
      "uploadGoalData:goals,plan_groups,plans",
    ]);
  });

  it("still sends the goal upload for a goal list with nothing under it", () => {
    const plan = planOf(deleteTaskList(context(doc({ task_lists: [{ id: "E", type: "GOAL" }] })), { id: "E" }));
    expect(uploadShape(plan)).toEqual([
      "uploadSync:focus_items,task_lists,task_items,todos",
      "uploadGoalData:goals,plan_groups,plans",
    ]);
  });

  it("lets a normal list's events go without deleting them", () => {
    const plan = planOf(deleteTaskList(context(data), { id: "N" }));
    expect(changesOf(plan, "focus_items")).toEqual([{ id: "e1", task_list_id: null, updated_at: NOW }]);
    expect(changesOf(plan, "task_items")).toEqual([
      { id: "iN", task_list_id: null, type: "EVENT_ITEM", entity_id: "e1", updated_at: NOW },
    ]);
    expect(changesOf(plan, "countdowns")).toEqual([]);
    expect(plan.success).toBe("普通清单已删除");
    const state = after(data, plan);
    expect(state.data.focus_items.find((event) => event.id === "e1")?.status).toBeUndefined();
  });

  it("clears the selection of the deleted list and checks it again", () => {
    const plan = planOf(deleteTaskList(context(data), { id: "T" }));
    const state = after(data, plan, { selectedTaskListId: "T", selectedEventId: "e1" });
    expect(state.ui).toMatchObject({ selectedTaskListId: "G", selectedEventId: null });
  });

  it.each([["missing"], ["gone"]])("does nothing for a %s list", (id) => {
    const withGone = doc({ task_lists: [{ id: "gone", status: "deleted" }] });
    expect(deleteTaskList(context(withGone), { id })).toBeNull();
  });
});
