import { ensureSelectionState, type AppState } from "../appState";
import type { FocusItem, Goal, Plan, PlanGroup, TaskItem, TaskList, Todo } from "../../model/entities";
import { taskListType } from "../../model/listContents";
import { isGone, statusOf } from "../../model/status";
import { closeModalState, selectListView } from "./navigation";
import { formText, type FormInput } from "./forms";
import {
  REORDER_SAVED_LOCALLY_MESSAGE,
  changed,
  findById,
  touched,
  type ActionContext,
  type ActionOutcome,
} from "./effect";

export const TASK_LIST_NAME_REQUIRED_MESSAGE = "请填写清单名称";
export const TASK_LIST_MISSING_MESSAGE = "清单不存在";
export const DEFAULT_PLAN_GROUP_NAME = "默认计划组";

const CREATED_MESSAGES: Record<string, string> = { TODO: "待办清单已创建", NORMAL: "普通清单已创建" };
const DELETED_MESSAGES: Record<string, string> = {
  TODO: "待办清单已删除",
  GOAL: "目标清单已删除",
  NORMAL: "普通清单已删除",
};

/** A list kind as created here; kinds this client does not know become normal lists. */
function newListType(value: unknown): "TODO" | "GOAL" | "NORMAL" {
  const type = taskListType({ type: typeof value === "string" ? value : "" });
  return type === "TODO" || type === "GOAL" ? type : "NORMAL";
}

/** Selects the new list and closes the list dialog. */
function showNewList(listId: string) {
  return (state: AppState): AppState => {
    const closed = closeModalState(state);
    return { ...closed, ui: selectListView(closed.ui, closed.data, listId) };
  };
}

/** The task-list dialog: renames an existing list, or creates one of the chosen kind. */
export function saveTaskList(ctx: ActionContext, form: FormInput): ActionOutcome {
  const name = formText(form, "name").trim();
  if (name === "") return { refusal: TASK_LIST_NAME_REQUIRED_MESSAGE };
  const icon = formText(form, "icon");
  const listId = formText(form, "task_list_id");

  if (listId !== "") {
    const stored = findById(ctx.data.task_lists, listId);
    if (isGone(stored)) return { refusal: TASK_LIST_MISSING_MESSAGE };
    const list = touched(stored as TaskList, { name, icon }, ctx.now);
    return {
      changes: [changed("task_lists", [list])],
      success: "清单已更新",
      busy: true,
      view: closeModalState,
    };
  }

  const type = newListType(formText(form, "type"));
  if (type === "GOAL") return createGoalTaskList(ctx, name, icon);
  const list: TaskList = {
    id: ctx.newId(),
    name,
    type,
    icon,
    sort_order: ctx.data.task_lists.length,
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
  return {
    changes: [changed("task_lists", [list])],
    success: CREATED_MESSAGES[type],
    busy: true,
    view: showNewList(list.id),
  };
}

/** A goal list comes with its goal, a first plan group and the two placements that show them. */
export function createGoalTaskList(ctx: ActionContext, name: string, icon: string): ActionOutcome {
  const title = name.trim();
  if (title === "") return { refusal: TASK_LIST_NAME_REQUIRED_MESSAGE };
  const stamp = { status: "active", created_at: ctx.now, updated_at: ctx.now };
  const list: TaskList = { id: ctx.newId(), name: title, type: "GOAL", icon, sort_order: ctx.data.task_lists.length, ...stamp };
  const goal: Goal = {
    id: ctx.newId(),
    task_list_id: list.id,
    title,
    start_date: ctx.now,
    end_date: 0,
    encouragement: "",
    enable_real_time_countdown: false,
    background_type: "DEFAULT",
    custom_background_path: "",
    ...stamp,
  };
  const group: PlanGroup = { id: ctx.newId(), task_list_id: list.id, name: DEFAULT_PLAN_GROUP_NAME, sort_order: 0, ...stamp };
  const placement = (type: string, entityId: string, sortOrder: number): TaskItem => ({
    id: ctx.newId(),
    task_list_id: list.id,
    type,
    entity_id: entityId,
    sort_order: sortOrder,
    is_visible: true,
    is_expanded: true,
    ...stamp,
  });
  const items = [placement("GOAL", goal.id, 0), placement("GOAL_PLAN_GROUP", group.id, 1)];
  return {
    changes: [
      changed("task_lists", [list]),
      changed("task_items", items),
      changed("goals", [goal]),
      changed("plan_groups", [group]),
    ],
    success: "目标清单已创建",
    busy: true,
    view: showNewList(list.id),
  };
}

/**
 * The lists in their new order. It runs even without a signed-in token: the order is kept and
 * the lists wait in the outbox.
 */
export function reorderTaskLists(ctx: ActionContext, listIds: readonly string[]): ActionOutcome {
  const lists: TaskList[] = [];
  listIds.forEach((id, position) => {
    const stored = findById(ctx.data.task_lists, id);
    if (stored) lists.push(touched(stored, { sort_order: position }, ctx.now));
  });
  if (lists.length === 0) return null;
  return {
    changes: [changed("task_lists", lists)],
    failurePrefix: REORDER_SAVED_LOCALLY_MESSAGE,
    withoutToken: true,
  };
}

/**
 * Deletes a list by its kind. A todo list takes its todos to the trash (its groups and execution
 * records stay); a goal list takes its goal, plan groups and their plans; a normal list only lets
 * go of its events, which stay without a list. Records already gone are left as they are.
 */
export function deleteTaskList(ctx: ActionContext, target: Pick<TaskList, "id">): ActionOutcome {
  const stored = findById(ctx.data.task_lists, target?.id);
  if (!stored || isGone(stored)) return null;
  const { data, now } = ctx;
  const kind = taskListType(stored);
  const deleted = { status: "deleted" };
  const list = touched(stored, deleted, now);
  const ownItems = data.task_items.filter((item) => item?.task_list_id === stored.id && !isGone(item));

  let items: TaskItem[] = [];
  let events: FocusItem[] = [];
  let todos: Todo[] = [];
  let goals: Goal[] = [];
  let groups: PlanGroup[] = [];
  let plans: Plan[] = [];
  if (kind === "TODO") {
    items = ownItems.map((item) => touched(item, deleted, now));
    todos = data.todos
      .filter((todo) => todo?.task_list_id === stored.id && !isGone(todo))
      .map((todo) => touched(todo, deleted, now));
  } else if (kind === "GOAL") {
    items = ownItems.map((item) => touched(item, deleted, now));
    goals = data.goals.filter((goal) => goal?.task_list_id === stored.id && !isGone(goal)).map((goal) => touched(goal, deleted, now));
    const listGroups = data.plan_groups.filter((group) => group?.task_list_id === stored.id);
    const groupIds = new Set(listGroups.map((group) => group.id));
    groups = listGroups.filter((group) => !isGone(group)).map((group) => touched(group, deleted, now));
    plans = data.plans
      .filter((plan) => plan && groupIds.has(plan.plan_group_id as string) && !isGone(plan))
      .map((plan) => touched(plan, deleted, now));
  } else {
    items = ownItems.map((item) => touched(item, { task_list_id: null }, now));
    events = data.focus_items
      .filter((event) => event?.task_list_id === stored.id && statusOf(event, "normal") === "normal")
      .map((event) => touched(event, { task_list_id: null }, now));
  }

  // The sync upload names its four lists even when some are empty; a goal list's deletion always
  // reaches the goal service too, even with nothing left under it.
  const goalSide = [changed("goals", goals), changed("plan_groups", groups), changed("plans", plans)];
  return {
    changes: [
      changed("task_lists", [list]),
      changed("task_items", items),
      changed("focus_items", events),
      changed("todos", todos),
      ...(kind === "GOAL" ? goalSide : []),
    ],
    calls: kind === "GOAL" ? ["sync", "goal"] : undefined,
    success: DELETED_MESSAGES[kind] ?? DELETED_MESSAGES.NORMAL,
    busy: true,
    view: (state) => {
      const ui = {
        ...state.ui,
        selectedTaskListId: state.ui.selectedTaskListId === stored.id ? null : state.ui.selectedTaskListId,
        selectedEventId: null,
      };
      return { ...state, ui: ensureSelectionState(ui, state.data) };
    },
  };
}
