import { scheduledExecutionRecord, toggleTodoCompletion } from "../../schedule/completion";
import { normalizeTodoQuadrant, DEFAULT_TODO_QUADRANT } from "../../schedule/quadrants";
import { serializeTodoReminders } from "../../schedule/reminders";
import { normalizedRepeatType } from "../../schedule/repeat";
import { normalizeTodoScheduleFields, validateTodoSchedule } from "../../schedule/scheduleRules";
import { todoDateTimestamp, todoStartDate } from "../../schedule/todoDates";
import type { AppState } from "../appState";
import type { Todo, TodoExecutionRecord, TodoGroup } from "../../model/entities";
import { listSort, sortOrderOf } from "../../model/listContents";
import { isGone } from "../../model/status";
import { formFlag, formNumber, formOptionalText, formText, type FormInput } from "./forms";
import { closeModalState } from "./navigation";
import {
  REORDER_SAVED_LOCALLY_MESSAGE,
  changed,
  findById,
  nextSortOrder,
  touched,
  type ActionContext,
  type ActionOutcome,
  type DataActionPlan,
} from "./effect";

export const TODO_NAME_REQUIRED_MESSAGE = "请填写待办名称";
export const TODO_LIST_REQUIRED_MESSAGE = "请选择待办清单";
export const TODO_CREATED_MESSAGE = "待办已创建";

/** A live todo by id: gone todos are not acted on. */
function liveTodo(ctx: ActionContext, id: unknown): Todo | undefined {
  const stored = findById(ctx.data.todos, id);
  return stored && !isGone(stored) ? stored : undefined;
}

function todosPlan(todos: Todo[], success?: string, reorder = false): DataActionPlan {
  return {
    changes: [changed("todos", todos)],
    success,
    failurePrefix: reorder ? REORDER_SAVED_LOCALLY_MESSAGE : undefined,
  };
}

function selectList(listId: string) {
  return (state: AppState): AppState => ({ ...state, ui: { ...state.ui, selectedTaskListId: listId } });
}

/**
 * Ticks or unticks a todo. A dated repeating todo follows its execution model: the old model
 * leaves the completed todo behind and appends its follower; the series model moves the one todo
 * on and writes the occurrence's execution records. Any other todo just flips.
 */
export function toggleTodo(ctx: ActionContext, todoId: string): ActionOutcome {
  const todo = liveTodo(ctx, todoId);
  if (!todo) return null;
  const change = toggleTodoCompletion(todo, ctx.data.todo_execution_records, ctx.now, ctx.newId);
  if (change.executionRecords.length > 0) {
    return {
      changes: [changed("todos", change.todos), changed("todo_execution_records", change.executionRecords)],
      success: change.message,
    };
  }
  if (change.todos.length > 1) {
    // The follower of an old-model occurrence joins at the end; the toggled todo keeps its place.
    return {
      changes: [changed("todos", change.todos, "last")],
      success: change.message,
    };
  }
  const [toggled] = change.todos;
  return {
    changes: [changed("todos", [toggled])],
    todoByItsOwnCall: true,
    success: change.message,
  };
}

/** A todo (or sub-todo) changed by a screen, laid over the stored record. */
export function updateTodo(ctx: ActionContext, given: Todo): ActionOutcome {
  const stored = findById(ctx.data.todos, given?.id);
  if (!stored) return null;
  return todosPlan([touched(stored, given, ctx.now)]);
}

export const updateSubTodo = updateTodo;

/** A todo and its sub-todos go to the trash together, with one time so they return together. */
export function deleteTodo(ctx: ActionContext, given: Pick<Todo, "id">): ActionOutcome {
  const todo = liveTodo(ctx, given?.id);
  if (!todo) return null;
  const deleted = { status: "deleted" };
  const subTodos = ctx.data.todos.filter((item) => item?.parent_id === todo.id && !isGone(item));
  return todosPlan(
    [todo, ...subTodos].map((item) => touched(item, deleted, ctx.now)),
    "待办已删除",
  );
}

export function deleteSubTodo(ctx: ActionContext, given: Pick<Todo, "id">): ActionOutcome {
  const todo = liveTodo(ctx, given?.id);
  if (!todo) return null;
  return todosPlan([touched(todo, { status: "deleted" }, ctx.now)]);
}

export function abandonTodo(ctx: ActionContext, given: Pick<Todo, "id">): ActionOutcome {
  const todo = liveTodo(ctx, given?.id);
  if (!todo) return null;
  return todosPlan([touched(todo, { status: "ABANDONED" }, ctx.now)], "已放弃该待办");
}

/** A fresh, open copy placed after every other todo, with copies of its live sub-todos. */
export function duplicateTodo(ctx: ActionContext, given: Pick<Todo, "id">): ActionOutcome {
  const todo = liveTodo(ctx, given?.id);
  if (!todo) return null;
  const { now } = ctx;
  const fresh = { created_at: now, updated_at: now };
  const copy: Todo = {
    ...todo,
    ...fresh,
    id: ctx.newId(),
    name: `${todo.name ?? ""} 副本`.trim(),
    is_completed: false,
    completed_at: null,
    status: "active",
    sort_order: nextSortOrder(ctx.data.todos.map(sortOrderOf)),
  };
  const subTodos = listSort(ctx.data.todos.filter((item) => item?.parent_id === todo.id && !isGone(item)));
  const subCopies = subTodos.map((item, position): Todo => ({
    ...item,
    ...fresh,
    id: ctx.newId(),
    parent_id: copy.id,
    sort_order: position,
  }));
  return todosPlan([copy, ...subCopies], "待办已复制");
}

/** The fields every todo made without the todo dialog starts from: no date, no repeat, open. */
function plainTodo(ctx: ActionContext, fields: Pick<Todo, "task_list_id" | "parent_id" | "name" | "group_id" | "sort_order">): Todo {
  return {
    id: ctx.newId(),
    ...fields,
    description: "",
    date_type: "NO_DATE",
    due_date: null,
    due_time: null,
    schedule_mode: "DATE",
    is_all_day: false,
    end_date: null,
    end_time: null,
    reminders: "",
    repeat_type: "NONE",
    repeat_days: null,
    repeat_interval_unit: null,
    repeat_end_date: null,
    repeat_end_count: null,
    execution_model_version: 1,
    extra_info: "{}",
    quadrant: DEFAULT_TODO_QUADRANT,
    linked_event_id: null,
    is_completed: false,
    completed_at: null,
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
}

export function createSubTodo(ctx: ActionContext, parentId: string, name: string): ActionOutcome {
  const parent = liveTodo(ctx, parentId);
  const trimmed = typeof name === "string" ? name.trim() : "";
  if (!parent || trimmed === "") return null;
  const siblings = ctx.data.todos.filter((item) => item?.parent_id === parent.id && !isGone(item));
  const todo = plainTodo(ctx, {
    task_list_id: parent.task_list_id,
    parent_id: parent.id,
    name: trimmed,
    group_id: null,
    sort_order: nextSortOrder(siblings.map(sortOrderOf)),
  });
  return todosPlan([todo]);
}

/** A todo typed straight into a list (or a group of it), placed after its group's todos. */
export function quickCreateTodo(ctx: ActionContext, listId: string, name: string, groupId?: string | null): ActionOutcome {
  const trimmed = typeof name === "string" ? name.trim() : "";
  if (trimmed === "" || !listId) return null;
  const group = groupId || null;
  const sameGroup = ctx.data.todos.filter(
    (item) => item?.task_list_id === listId && !item.parent_id && (item.group_id || null) === group && !isGone(item),
  );
  const todo = plainTodo(ctx, {
    task_list_id: listId,
    parent_id: null,
    name: trimmed,
    group_id: group,
    sort_order: nextSortOrder(sameGroup.map(sortOrderOf)),
  });
  return { ...todosPlan([todo], TODO_CREATED_MESSAGE), view: selectList(listId) };
}

export function reorderSubTodos(ctx: ActionContext, parentId: string, ids: readonly string[]): ActionOutcome {
  const positions = new Map(ids.map((id, position) => [id, position]));
  const todos = ctx.data.todos
    .filter((item) => item?.parent_id === parentId && positions.has(item.id) && !isGone(item))
    .map((item) => touched(item, { sort_order: positions.get(item.id) }, ctx.now));
  if (todos.length === 0) return null;
  return todosPlan(todos, undefined, true);
}

export function reorderTodoGroups(ctx: ActionContext, listId: string, groupIds: readonly string[]): ActionOutcome {
  const positions = new Map(groupIds.map((id, position) => [id, position]));
  const groups: TodoGroup[] = ctx.data.todo_groups
    .filter((group) => group?.task_list_id === listId && positions.has(group.id) && !isGone(group))
    .map((group) => touched(group, { sort_order: positions.get(group.id) }, ctx.now));
  if (groups.length === 0) return null;
  return {
    changes: [changed("todo_groups", groups)],
    failurePrefix: REORDER_SAVED_LOCALLY_MESSAGE,
  };
}

/** The todos in their dragged order, all moved into the group they were dropped in. */
export function reorderTodos(
  ctx: ActionContext,
  listId: string,
  groupId: string | null | undefined,
  todoIds: readonly string[],
): ActionOutcome {
  const positions = new Map(todoIds.map((id, position) => [id, position]));
  const todos = ctx.data.todos
    .filter((item) => item?.task_list_id === listId && positions.has(item.id) && !isGone(item))
    .map((item) => touched(item, { sort_order: positions.get(item.id), group_id: groupId || null }, ctx.now));
  if (todos.length === 0) return null;
  return todosPlan(todos, undefined, true);
}

/**
 * The new-todo dialog. The schedule fields follow the same rules as every other place a todo is
 * saved; a repeating todo starts its series with the execution record of its first occurrence.
 */
export function saveTodo(ctx: ActionContext, form: FormInput): ActionOutcome {
  const name = formText(form, "name").trim();
  const listId = formText(form, "task_list_id").trim() || ctx.ui.selectedTaskListId || "";
  if (name === "") return { refusal: TODO_NAME_REQUIRED_MESSAGE };
  if (listId === "") return { refusal: TODO_LIST_REQUIRED_MESSAGE };

  const reminder = formText(form, "reminder").trim();
  const draft: Todo = {
    id: ctx.newId(),
    task_list_id: listId,
    parent_id: null,
    name,
    description: formText(form, "description").trim(),
    due_date: formOptionalText(form, "due_date"),
    due_time: formOptionalText(form, "due_time"),
    schedule_mode: formText(form, "schedule_mode").trim().toUpperCase() === "RANGE" ? "RANGE" : "DATE",
    is_all_day: formFlag(form, "is_all_day"),
    end_date: formOptionalText(form, "end_date"),
    end_time: formOptionalText(form, "end_time"),
    repeat_type: normalizedRepeatType(formText(form, "repeat_type")),
    repeat_interval_unit: formOptionalText(form, "repeat_interval_unit"),
    repeat_days: formNumber(form, "repeat_days"),
    repeat_end_date: todoDateTimestamp(formOptionalText(form, "repeat_end_date")),
    repeat_end_count: formNumber(form, "repeat_end_count"),
    reminders: reminder === "" ? "" : serializeTodoReminders([reminder]),
    quadrant: normalizeTodoQuadrant(formText(form, "quadrant")),
    group_id: formOptionalText(form, "group_id"),
    linked_event_id: formOptionalText(form, "linked_event_id"),
    is_completed: false,
    completed_at: null,
    sort_order: ctx.data.todos.length,
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
  const refusal = validateTodoSchedule(draft);
  if (refusal) return { refusal };
  const todo = normalizeTodoScheduleFields(draft, {
    previous: null,
    skipLegalHolidays: formFlag(form, "skip_legal_holidays"),
  });
  const records: TodoExecutionRecord[] =
    normalizedRepeatType(todo.repeat_type) !== "NONE" && todoStartDate(todo) !== ""
      ? [scheduledExecutionRecord(todo, ctx.now, ctx.newId)]
      : [];
  return {
    changes: [changed("todos", [todo]), changed("todo_execution_records", records)],
    success: TODO_CREATED_MESSAGE,
    busy: true,
    view: (state) => {
      const closed = closeModalState(state);
      return { ...closed, ui: { ...closed.ui, selectedTaskListId: listId } };
    },
  };
}
