import type { Todo, TodoGroup } from "../model/entities";
import { listSort } from "../model/listContents";
import { isGone, statusOf, upperText } from "../model/status";
import { DAY_MS, dateKey } from "../schedule/dates";
import { normalizeTodoQuadrant, type TodoQuadrant } from "../schedule/quadrants";
import { normalizeTodoDate, isTodoOverdue, todoOccursOnDate, todoScheduleEndDate } from "../schedule/todoDates";

// What the three todo views show of one list, computed from the list's live todos and groups.
// Everything here is recomputed on each change of the document; nothing is stored.

export const UNGROUPED_SECTION_ID = "__ungrouped__";
export const UNGROUPED_TITLE = "未分组";
export const UNTITLED_TODO = "无标题";

/** The live todos (sub-todos included) and groups of one list, each in list order. */
export interface TodoListScope {
  listId: string;
  todos: Todo[];
  groups: TodoGroup[];
}

export function todoListScope(
  listId: string,
  todos: readonly Todo[],
  groups: readonly TodoGroup[],
): TodoListScope {
  return {
    listId,
    todos: listSort(todos.filter((todo) => todo?.task_list_id === listId && !isGone(todo))),
    groups: listSort(groups.filter((group) => group?.task_list_id === listId && !isGone(group))),
  };
}

export function isActiveStatus(todo: Todo): boolean {
  return statusOf(todo) === "active";
}

export function isAbandonedTodo(todo: Todo): boolean {
  return statusOf(todo) === "abandoned";
}

export function isCompletedTodo(todo: Todo): boolean {
  return todo.is_completed === true;
}

export function todoDisplayName(todo: Pick<Todo, "name">): string {
  const name = typeof todo.name === "string" ? todo.name.trim() : "";
  return name === "" ? UNTITLED_TODO : name;
}

/** Active top-level todos, completed ones included. */
export function activeTopLevelTodos(scope: TodoListScope): Todo[] {
  return scope.todos.filter((todo) => !todo.parent_id && isActiveStatus(todo));
}

export function subTodosOf(scope: Pick<TodoListScope, "todos">, parentId: string): Todo[] {
  return scope.todos.filter((todo) => todo.parent_id === parentId);
}

/** "- a / b / c": the first three active sub-todos, or "" when there are none. */
export function subTodoPreview(scope: Pick<TodoListScope, "todos">, parentId: string): string {
  const names = subTodosOf(scope, parentId)
    .filter(isActiveStatus)
    .slice(0, 3)
    .map(todoDisplayName);
  return names.length === 0 ? "" : `- ${names.join(" / ")}`;
}

/** The group a todo is shown in: its own when that group is live in the list, else none. */
function shownGroupId(todo: Todo, groupIds: ReadonlySet<string>): string | null {
  const id = typeof todo.group_id === "string" ? todo.group_id : "";
  return id !== "" && groupIds.has(id) ? id : null;
}

export interface TodoSection {
  id: string;
  title: string;
  /** A stored group (null for the ungrouped section). */
  groupId: string | null;
  todos: Todo[];
}

/**
 * The list mode's sections of open todos: "未分组" while it holds any, then every group in
 * order. A todo whose group is gone from the list is shown ungrouped rather than hidden.
 */
export function listSections(scope: TodoListScope): TodoSection[] {
  const groupIds = new Set(scope.groups.map((group) => group.id));
  const open = activeTopLevelTodos(scope).filter((todo) => !isCompletedTodo(todo));
  const byGroup = new Map<string | null, Todo[]>();
  for (const todo of open) {
    const key = shownGroupId(todo, groupIds);
    const bucket = byGroup.get(key);
    if (bucket) bucket.push(todo);
    else byGroup.set(key, [todo]);
  }
  const sections: TodoSection[] = [];
  const ungrouped = byGroup.get(null) ?? [];
  if (ungrouped.length > 0) {
    sections.push({ id: UNGROUPED_SECTION_ID, title: UNGROUPED_TITLE, groupId: null, todos: ungrouped });
  }
  for (const group of scope.groups) {
    sections.push({
      id: group.id,
      title: typeof group.name === "string" && group.name.trim() !== "" ? group.name : "未命名分组",
      groupId: group.id,
      todos: byGroup.get(group.id) ?? [],
    });
  }
  return sections;
}

/** The bottom section: completed active todos (while shown), then abandoned top-level todos. */
export function finishedTodos(scope: TodoListScope, showCompleted: boolean): Todo[] {
  const top = scope.todos.filter((todo) => !todo.parent_id);
  const completed = showCompleted ? top.filter((todo) => isActiveStatus(todo) && isCompletedTodo(todo)) : [];
  return [...completed, ...top.filter(isAbandonedTodo)];
}

export interface TodoHeaderCounts {
  /** Todos the header names: open ones in list mode, all active ones in the other modes. */
  total: number;
  dueToday: number;
}

export function todoHeaderCounts(scope: TodoListScope, mode: string, today: string): TodoHeaderCounts {
  const active = activeTopLevelTodos(scope);
  const open = active.filter((todo) => !isCompletedTodo(todo));
  return {
    total: mode === "list" ? open.length : active.length,
    dueToday: open.filter((todo) => todoOccursOnDate(todo, today)).length,
  };
}

export function todoHeaderSubtitle(counts: TodoHeaderCounts): string {
  return `待办清单 · ${counts.total} 项待办 · ${counts.dueToday} 项今天到期`;
}

// ---- Quadrants ----

export type QuadrantTone = "red" | "orange" | "blue" | "green";

export interface QuadrantColumnDef {
  quadrant: TodoQuadrant;
  mark: string;
  title: string;
  tone: QuadrantTone;
}

export const QUADRANT_COLUMNS: readonly QuadrantColumnDef[] = [
  { quadrant: "URGENT_IMPORTANT", mark: "I", title: "重要且紧急", tone: "red" },
  { quadrant: "NOT_URGENT_IMPORTANT", mark: "II", title: "重要不紧急", tone: "orange" },
  { quadrant: "URGENT_NOT_IMPORTANT", mark: "III", title: "不重要但紧急", tone: "blue" },
  { quadrant: "NOT_URGENT_NOT_IMPORTANT", mark: "IV", title: "不重要不紧急", tone: "green" },
];

export type DueSectionKey = "overdue" | "week" | "later" | "none";

export const DUE_SECTION_TITLES: Readonly<Record<DueSectionKey, string>> = {
  overdue: "已过期",
  week: "最近 7 天",
  later: "更远",
  none: "无日期",
};

const DUE_SECTION_ORDER: readonly DueSectionKey[] = ["overdue", "week", "later", "none"];

export interface DueSection {
  key: DueSectionKey;
  title: string;
  todos: Todo[];
}

/** Today's key and the key seven days from now, the bounds of "最近 7 天". */
export function dueWindow(now: number): { today: string; weekEnd: string } {
  return { today: dateKey(now), weekEnd: dateKey(now + 7 * DAY_MS) };
}

/**
 * The due section of an open todo. A cross-day todo that began before today and is still
 * running is neither overdue nor due from today on by its first day; it is filed by its last
 * day, the day it has to be finished by.
 */
export function dueSectionOf(todo: Todo, today: string, weekEnd: string): DueSectionKey {
  const start = normalizeTodoDate(todo.due_date);
  if (start === "") return "none";
  if (isTodoOverdue(todo)) return "overdue";
  const key = start < today ? todoScheduleEndDate(todo) : start;
  return key <= weekEnd ? "week" : "later";
}

/** The due sections of the given todos, in order, each only when it has todos. */
export function groupedQuadrantTodos(todos: readonly Todo[], today: string, weekEnd: string): DueSection[] {
  const buckets = new Map<DueSectionKey, Todo[]>(DUE_SECTION_ORDER.map((key) => [key, []]));
  for (const todo of todos) buckets.get(dueSectionOf(todo, today, weekEnd))!.push(todo);
  return DUE_SECTION_ORDER.filter((key) => buckets.get(key)!.length > 0).map((key) => ({
    key,
    title: DUE_SECTION_TITLES[key],
    todos: buckets.get(key)!,
  }));
}

export interface QuadrantColumn extends QuadrantColumnDef {
  sections: DueSection[];
  completed: Todo[];
}

export function quadrantColumns(scope: TodoListScope, now: number): QuadrantColumn[] {
  const { today, weekEnd } = dueWindow(now);
  const active = activeTopLevelTodos(scope);
  return QUADRANT_COLUMNS.map((column) => {
    const mine = active.filter((todo) => normalizeTodoQuadrant(todo.quadrant) === column.quadrant);
    return {
      ...column,
      sections: groupedQuadrantTodos(
        mine.filter((todo) => !isCompletedTodo(todo)),
        today,
        weekEnd,
      ),
      completed: mine.filter(isCompletedTodo),
    };
  });
}

// ---- Board ----

export interface BoardColumn {
  id: string;
  title: string;
  groupId: string | null;
  open: Todo[];
  completed: Todo[];
}

/** "未分组" (always), then one column per group, each with its active top-level todos. */
export function boardColumns(scope: TodoListScope): BoardColumn[] {
  const groupIds = new Set(scope.groups.map((group) => group.id));
  const active = activeTopLevelTodos(scope);
  const columnOf = (groupId: string | null, id: string, title: string): BoardColumn => {
    const mine = active.filter((todo) => shownGroupId(todo, groupIds) === groupId);
    return {
      id,
      title,
      groupId,
      open: mine.filter((todo) => !isCompletedTodo(todo)),
      completed: mine.filter(isCompletedTodo),
    };
  };
  return [
    columnOf(null, UNGROUPED_SECTION_ID, UNGROUPED_TITLE),
    ...listSections(scope)
      .filter((section) => section.groupId !== null)
      .map((section) => columnOf(section.groupId, section.id, section.title)),
  ];
}

/** Live sub-todos per parent id, whatever their status. */
export function subTodoCounts(scope: Pick<TodoListScope, "todos">): Map<string, number> {
  const counts = new Map<string, number>();
  for (const todo of scope.todos) {
    if (todo.parent_id) counts.set(todo.parent_id, (counts.get(todo.parent_id) ?? 0) + 1);
  }
  return counts;
}

// ---- Markers ----

export type TodoMarker = "repeat" | "reminder" | "link" | "due" | "subTodos";

const MARKER_ORDER: Readonly<Record<"list" | "quadrant" | "board", readonly TodoMarker[]>> = {
  list: ["repeat", "reminder", "link", "due"],
  quadrant: ["reminder", "repeat", "link", "due"],
  board: ["repeat", "subTodos", "reminder", "due"],
};

export function todoRepeats(todo: Todo): boolean {
  const type = upperText(todo.repeat_type);
  return type !== "" && type !== "NONE";
}

/** The markers a row or card shows, only those that apply, in the view's order. */
export function todoMarkers(todo: Todo, view: "list" | "quadrant" | "board", subTodoCount = 0): TodoMarker[] {
  const applies: Record<TodoMarker, boolean> = {
    repeat: todoRepeats(todo),
    reminder: typeof todo.reminders === "string" && todo.reminders.trim() !== "",
    link: typeof todo.linked_event_id === "string" && todo.linked_event_id !== "",
    due: normalizeTodoDate(todo.due_date) !== "",
    subTodos: subTodoCount > 0,
  };
  return MARKER_ORDER[view].filter((marker) => applies[marker]);
}

// ---- Orders a drag writes ----

/** `ids` with `moved` taken out and put where `target` stood; unchanged when either is missing. */
export function movedToPositionOf(ids: readonly string[], moved: string, target: string): string[] {
  const from = ids.indexOf(moved);
  const to = ids.indexOf(target);
  if (from < 0 || to < 0 || from === to) return [...ids];
  const next = ids.filter((id) => id !== moved);
  next.splice(to, 0, moved);
  return next;
}

/**
 * The order of a section after a todo is dropped into it: its open todos without the dragged
 * one, with the dragged one before `beforeId` (a row of the section) or at the end.
 */
export function sectionOrderAfterDrop(
  sectionIds: readonly string[],
  draggedId: string,
  beforeId: string | null,
): string[] {
  const rest = sectionIds.filter((id) => id !== draggedId);
  const at = beforeId === null ? -1 : rest.indexOf(beforeId);
  if (at < 0) return [...rest, draggedId];
  return [...rest.slice(0, at), draggedId, ...rest.slice(at)];
}
