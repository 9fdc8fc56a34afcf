import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetClock, setClock } from "../../schedule/clock";
import { useTimeZone } from "../../schedule/testTimeZone";
import { normalizeTodoDate } from "../../schedule/todoDates";
import { createInitialAppState } from "../appState";
import type { Todo } from "../../model/entities";
import { applyChanges } from "./apply";
import {
  abandonTodo,
  createSubTodo,
  deleteSubTodo,
  deleteTodo,
  duplicateTodo,
  quickCreateTodo,
  reorderSubTodos,
  reorderTodoGroups,
  reorderTodos,
  saveTodo,
  toggleTodo,
  updateTodo,
} from "./todos";
import { NOW, EARLIER, changesOf, context, doc, planOf, uploadShape } from "./testFixtures";
import { planUploads } from "./effect";

useTimeZone("Asia/Shanghai");
beforeEach(() => setClock(() => NOW));
afterEach(() => resetClock());

const midnight = (key: string) => new Date(`${key}T00:00:00+08:00`).getTime();
const dueKeys = (todos: Todo[]) => todos.map((todo) => normalizeTodoDate(todo.due_date));

describe("toggleTodo", () => {
  const daily = (fields: Partial<Todo>): Todo => ({
    id: "t",
    name: "晨跑",
    task_list_id: "L",
    repeat_type: "DAILY",
    due_date: midnight("2025-03-15"),
    is_completed: false,
    ...fields,
  });

  it("completes an old-model daily todo and appends a follower due tomorrow, both in one sync upload", () => {
    const data = doc({ todos: [daily({ execution_model_version: 1 }), { id: "other" }] });
    const plan = planOf(toggleTodo(context(data), "t"));
    const todos = changesOf(plan, "todos");
    expect(todos[0]).toMatchObject({ id: "t", is_completed: true, completed_at: NOW, updated_at: NOW });
    expect(dueKeys(todos)).toEqual(["2025-03-15", "2025-03-16"]);
    expect(todos[1]).toMatchObject({ is_completed: false, created_at: NOW });
    expect(uploadShape(plan)).toEqual(["uploadSync:todos"]);
    expect(plan.success).toBe("本期待办已完成");
    expect(applyChanges(data, plan.changes).todos.map((todo) => todo.id)).toEqual(["t", "other", todos[1].id]);
  });

  it("moves a series-model daily todo to tomorrow with today's record completed and tomorrow's scheduled", () => {
    const data = doc({ todos: [daily({ execution_model_version: 2 })] });
    const plan = planOf(toggleTodo(context(data), "t"));
    const todos = changesOf(plan, "todos");
    expect(todos).toHaveLength(1);
    expect(todos[0]).toMatchObject({ id: "t", is_completed: false });
    expect(dueKeys(todos)).toEqual(["2025-03-16"]);
    const records = changesOf(plan, "todo_execution_records");
    expect(records.map((record) => [record.execution_status, normalizeTodoDate(record.scheduled_at)])).toEqual([
      ["completed", "2025-03-15"],
      ["scheduled", "2025-03-16"],
    ]);
    expect(uploadShape(plan)).toEqual(["uploadSync:todos,todo_execution_records"]);
  });

  it.each([
    ["completes", false, "待办已完成", true],
    ["restores", true, "待办已恢复", false],
  ])("%s a plain todo through the single-todo upload", (_, done, message, after) => {
    const data = doc({ todos: [{ id: "t", name: "买菜", is_completed: done, completed_at: done ? EARLIER : null }] });
    const plan = planOf(toggleTodo(context(data), "t"));
    expect(changesOf(plan, "todos")).toMatchObject([{ is_completed: after, completed_at: after ? NOW : null }]);
    expect(planUploads(plan)).toEqual([{ call: "updateTodo", body: changesOf(plan, "todos")[0] }]);
    expect(plan.success).toBe(message);
  });

  it.each([["missing"], ["trashed"]])("does nothing for a %s todo", (id) => {
    expect(toggleTodo(context(doc({ todos: [{ id: "trashed", status: "deleted" }] })), id)).toBeNull();
  });
});

describe("todo edits", () => {
  const data = doc({
    todos: [
      { id: "p", name: "大扫除", task_list_id: "L", sort_order: 4, is_completed: true, completed_at: EARLIER, extra: 1 },
      { id: "s1", parent_id: "p", name: "擦窗", task_list_id: "L", sort_order: 1 },
      { id: "s0", parent_id: "p", name: "拖地", task_list_id: "L", sort_order: 0 },
      { id: "sGone", parent_id: "p", name: "旧", status: "deleted", updated_at: EARLIER },
      { id: "far", name: "x", task_list_id: "M", sort_order: 9 },
    ],
  });
  const ids = (todos: Todo[]) => todos.map((todo) => todo.id);

  it("updateTodo lays the given fields over the stored todo", () => {
    const plan = planOf(updateTodo(context(data), { id: "p", name: "扫除" }));
    expect(changesOf(plan, "todos")[0]).toMatchObject({ id: "p", name: "扫除", extra: 1, updated_at: NOW });
    expect(plan.success).toBeUndefined();
  });

  it("deleteTodo takes the live sub-todos along with one time", () => {
    const plan = planOf(deleteTodo(context(data), { id: "p" }));
    const todos = changesOf(plan, "todos");
    expect(ids(todos)).toEqual(["p", "s1", "s0"]);
    expect(todos.every((todo) => todo.status === "deleted" && todo.updated_at === NOW)).toBe(true);
    expect(plan.success).toBe("待办已删除");
  });

  it.each([
    ["deleteSubTodo", deleteSubTodo, "deleted", undefined],
    ["abandonTodo", abandonTodo, "ABANDONED", "已放弃该待办"],
  ] as const)("%s sets the status %s", (_, action, status, success) => {
    const plan = planOf(action(context(data), { id: "s1" }));
    expect(changesOf(plan, "todos")).toMatchObject([{ id: "s1", status }]);
    expect(plan.success).toBe(success);
  });

  it("duplicateTodo copies the todo open and last, with its live sub-todos renumbered", () => {
    const plan = planOf(duplicateTodo(context(data), { id: "p" }));
    const [copy, ...subs] = changesOf(plan, "todos");
    expect(copy).toMatchObject({ name: "大扫除 副本", is_completed: false, completed_at: null, status: "active", sort_order: 10, extra: 1, created_at: NOW });
    expect(copy.id).not.toBe("p");
    expect(subs.map((sub) => [sub.name, sub.parent_id, sub.sort_order])).toEqual([
      ["拖地", copy.id, 0],
      ["擦窗", copy.id, 1],
    ]);
    expect(plan.success).toBe("待办已复制");
  });

  it("createSubTodo adds a plain sub-todo after the live ones, in the parent's list", () => {
    const plan = planOf(createSubTodo(context(data), "p", "  倒垃圾 "));
    expect(changesOf(plan, "todos")).toMatchObject([
      {
        name: "倒垃圾",
        parent_id: "p",
        task_list_id: "L",
        sort_order: 2,
        date_type: "NO_DATE",
        due_date: null,
        repeat_type: "NONE",
        quadrant: "NOT_URGENT_NOT_IMPORTANT",
        group_id: null,
        is_completed: false,
        status: "active",
      },
    ]);
    expect(createSubTodo(context(data), "p", " ")).toBeNull();
    expect(createSubTodo(context(data), "nope", "x")).toBeNull();
  });

  it("quickCreateTodo counts only the top-level todos of the same group and selects the list", () => {
    const grouped = doc({
      todos: [
        { id: "a", task_list_id: "L", group_id: "g", sort_order: 5 },
        { id: "b", task_list_id: "L", sort_order: 8 },
        { id: "c", task_list_id: "L", group_id: "g", parent_id: "a", sort_order: 30 },
      ],
    });
    const plan = planOf(quickCreateTodo(context(grouped), "L", "新", "g"));
    expect(changesOf(plan, "todos")).toMatchObject([{ name: "新", task_list_id: "L", group_id: "g", parent_id: null, sort_order: 6 }]);
    expect(plan.success).toBe("待办已创建");
    const state = plan.view!(createInitialAppState({ apiBase: "", auth: null }));
    expect(state.ui.selectedTaskListId).toBe("L");
    expect(changesOf(planOf(quickCreateTodo(context(grouped), "L", "无组")), "todos")[0].sort_order).toBe(9);
    expect(quickCreateTodo(context(grouped), "", "x")).toBeNull();
  });

  it("reorders sub-todos, groups and todos as reorders", () => {
    const sub = planOf(reorderSubTodos(context(data), "p", ["s1", "s0", "far"]));
    expect(changesOf(sub, "todos").map((todo) => [todo.id, todo.sort_order])).toEqual([
      ["s1", 0],
      ["s0", 1],
    ]);
    expect(sub.failurePrefix).toBe("排序已保存本地，稍后同步");

    const moved = planOf(reorderTodos(context(data), "L", "g2", ["s0", "p"]));
    expect(changesOf(moved, "todos").map((todo) => [todo.id, todo.sort_order, todo.group_id])).toEqual([
      ["p", 1, "g2"],
      ["s0", 0, "g2"],
    ]);

    const groups = doc({ todo_groups: [{ id: "g1", task_list_id: "L" }, { id: "g2", task_list_id: "L" }, { id: "x", task_list_id: "M" }] });
    const ordered = planOf(reorderTodoGroups(context(groups), "L", ["g2", "g1", "x"]));
    expect(changesOf(ordered, "todo_groups").map((group) => [group.id, group.sort_order])).toEqual([
      ["g1", 1],
      ["g2", 0],
    ]);
    expect(uploadShape(ordered)).toEqual(["uploadSync:todo_groups"]);
  });
});

describe("saveTodo", () => {
  const data = doc({ todos: [{ id: "old" }] });

  it.each([
    [{ name: " " }, "请填写待办名称"],
    [{ name: "x" }, "请选择待办清单"],
    [{ name: "x", task_list_id: "L", schedule_mode: "RANGE", due_date: "2025-03-15", end_date: "2025-03-14" }, "跨天待办的结束日期不能早于开始日期"],
    [{ name: "x", task_list_id: "L", repeat_type: "DAILY" }, "重复待办必须设置开始日期"],
  ])("refuses %j", (form, refusal) => {
    expect(saveTodo(context(data, { selectedTaskListId: null }), form)).toEqual({ refusal });
  });

  it("saves a plain todo in the selected list, with its reminder name and no execution record", () => {
    const plan = planOf(
      saveTodo(context(data, { selectedTaskListId: "L" }), {
        name: " 交电费 ",
        due_date: "2025-03-16",
        due_time: "09:00",
        reminder: "15",
        description: " 网上 ",
        quadrant: "1",
        group_id: "",
      }),
    );
    const [todo] = changesOf(plan, "todos");
    expect(todo).toMatchObject({
      name: "交电费",
      task_list_id: "L",
      parent_id: null,
      description: "网上",
      due_date: midnight("2025-03-16"),
      date_type: "TOMORROW",
      due_time: "09:00",
      reminders: "FIFTEEN_MINUTES",
      quadrant: "URGENT_IMPORTANT",
      group_id: null,
      linked_event_id: null,
      repeat_type: "NONE",
      execution_model_version: 1,
      sort_order: 1,
      status: "active",
      is_completed: false,
    });
    expect(changesOf(plan, "todo_execution_records")).toEqual([]);
    expect(uploadShape(plan)).toEqual(["uploadSync:todos,todo_execution_records"]);
    expect(plan).toMatchObject({ success: "待办已创建", busy: true });
  });

  it("starts a repeating todo's series with its first execution record", () => {
    const plan = planOf(
      saveTodo(context(data), { name: "复习", task_list_id: "L", due_date: "2025-03-15", repeat_type: "custom", repeat_days: "3", skip_legal_holidays: "on" }),
    );
    const [todo] = changesOf(plan, "todos");
    expect(todo).toMatchObject({ repeat_type: "CUSTOM", repeat_days: 3, execution_model_version: 2, repeat_series_id: todo.id, date_type: "TODAY" });
    expect(JSON.parse(todo.extra_info as string).todoSchedulePreferences).toMatchObject({ skipLegalHolidays: true });
    expect(changesOf(plan, "todo_execution_records")).toMatchObject([
      { todo_id: todo.id, scheduled_at: midnight("2025-03-15"), execution_status: "scheduled", status: "active" },
    ]);
  });

  it("drops a reminder without a start time, selects the todo's list and closes the dialog", () => {
    const plan = planOf(saveTodo(context(data, { selectedTaskListId: "X" }), { name: "x", task_list_id: "L", reminder: "0" }));
    expect(changesOf(plan, "todos")[0].reminders).toBe("");
    const base = createInitialAppState({ apiBase: "", auth: null });
    const state = plan.view!({ ...base, ui: { ...base.ui, modal: { type: "todo", quadrant: null } } });
    expect(state.ui).toMatchObject({ selectedTaskListId: "L", modal: { type: null } });
  });
});
