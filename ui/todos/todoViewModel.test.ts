import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Todo, TodoGroup } from "../model/entities";
import { resetClock, setClock } from "../schedule/clock";
import { useTimeZone } from "../schedule/testTimeZone";
import {
  UNGROUPED_SECTION_ID,
  boardColumns,
  dueSectionOf,
  dueWindow,
  finishedTodos,
  groupedQuadrantTodos,
  listSections,
  movedToPositionOf,
  quadrantColumns,
  sectionOrderAfterDrop,
  subTodoCounts,
  subTodoPreview,
  todoHeaderCounts,
  todoListScope,
  todoMarkers,
} from "./todoViewModel";

useTimeZone("Asia/Shanghai");

// 2025-03-10 10:00 in Shanghai.
const NOW = Date.UTC(2025, 2, 10, 2, 0);
beforeEach(() => setClock(() => NOW));
afterEach(() => resetClock());

const LIST = "list-1";

function todo(id: string, fields: Partial<Todo> = {}): Todo {
  return { id, task_list_id: LIST, name: id, status: "active", is_completed: false, sort_order: 0, ...fields };
}

function group(id: string, sort_order: number, fields: Partial<TodoGroup> = {}): TodoGroup {
  return { id, task_list_id: LIST, name: id, sort_order, status: "active", ...fields };
}

const ids = (todos: readonly Todo[]) => todos.map((item) => item.id);

describe("list sections", () => {
  const groups = [group("g2", 2), group("g1", 1), group("gone", 0, { status: "deleted" }), group("other", 0, { task_list_id: "x" })];
  const todos = [
    todo("a", { sort_order: 2 }),
    todo("b", { sort_order: 1, group_id: "g1" }),
    todo("c", { sort_order: 0, group_id: "g1" }),
    todo("done", { is_completed: true, group_id: "g1" }),
    todo("dropped", { status: "ABANDONED" }),
    todo("trashed", { status: "deleted" }),
    todo("sub", { parent_id: "a" }),
    todo("orphan", { group_id: "gone", sort_order: 5 }),
    todo("elsewhere", { task_list_id: "x" }),
  ];

  it("puts open top-level todos under 未分组 and the list's live groups in order", () => {
    const sections = listSections(todoListScope(LIST, todos, groups));
    expect(sections.map((section) => [section.id, ids(section.todos)])).toEqual([
      // A todo whose group went to the trash stays visible, ungrouped.
      [UNGROUPED_SECTION_ID, ["a", "orphan"]],
      ["g1", ["c", "b"]],
      ["g2", []],
    ]);
  });

  it("drops the ungrouped section once nothing is left in it, but keeps empty groups", () => {
    const onlyGrouped = todos.map((item) => (item.id === "a" || item.id === "orphan" ? { ...item, group_id: "g2" } : item));
    const sections = listSections(todoListScope(LIST, onlyGrouped, groups));
    expect(sections.map((section) => section.id)).toEqual(["g1", "g2"]);
    expect(listSections(todoListScope(LIST, [], []))).toEqual([]);
  });

  it.each<[boolean, string[]]>([
    [true, ["done", "dropped"]],
    [false, ["dropped"]],
  ])("the finished section with completed shown=%s", (showCompleted, expected) => {
    expect(ids(finishedTodos(todoListScope(LIST, todos, groups), showCompleted))).toEqual(expected);
  });

  it("previews the first three active sub-todos in their order", () => {
    const scope = todoListScope(
      LIST,
      [
        todo("p"),
        todo("s4", { parent_id: "p", sort_order: 4, name: "四" }),
        todo("s1", { parent_id: "p", sort_order: 1, name: "一" }),
        todo("s2", { parent_id: "p", sort_order: 2, name: "" }),
        todo("s0", { parent_id: "p", sort_order: 0, status: "deleted" }),
        todo("s3", { parent_id: "p", sort_order: 3, name: "三" }),
      ],
      [],
    );
    expect(subTodoPreview(scope, "p")).toBe("- 一 / 无标题 / 三");
    expect(subTodoPreview(scope, "s1")).toBe("");
    expect(subTodoCounts(scope).get("p")).toBe(4);
  });

  it.each<[string, number, number]>([
    ["list", 2, 1],
    ["board", 3, 1],
    ["quadrant", 3, 1],
  ])("header counts in %s mode", (mode, total, dueToday) => {
    const today = Date.UTC(2025, 2, 9, 16); // local midnight of 2025-03-10
    const scope = todoListScope(
      LIST,
      [
        todo("today", { due_date: today }),
        todo("span", { due_date: today - 86_400_000 * 3, end_date: today - 86_400_000, schedule_mode: "RANGE" }),
        todo("doneToday", { due_date: today, is_completed: true }),
        todo("dropped", { due_date: today, status: "ABANDONED" }),
      ],
      [],
    );
    expect(todoHeaderCounts(scope, mode, "2025-03-10")).toEqual({ total, dueToday });
  });
});

describe("quadrant due sections", () => {
  const day = (key: string) => new Date(`${key}T00:00:00+08:00`).getTime();
  const { today, weekEnd } = dueWindow(NOW);

  it("reaches from today to seven days from now", () => {
    expect({ today, weekEnd }).toEqual({ today: "2025-03-10", weekEnd: "2025-03-17" });
  });

  it.each<[string, Partial<Todo>, string]>([
    ["no date", {}, "none"],
    ["yesterday", { due_date: day("2025-03-09") }, "overdue"],
    ["today", { due_date: day("2025-03-10") }, "week"],
    ["7 days out", { due_date: day("2025-03-17") }, "week"],
    ["8 days out", { due_date: day("2025-03-18") }, "later"],
    ["an eight-digit stored date", { due_date: "20250318" }, "later"],
    ["a finished span", { schedule_mode: "RANGE", due_date: day("2025-03-01"), end_date: day("2025-03-09") }, "overdue"],
    // Started before today and still running: filed by the day it ends.
    ["a running span ending soon", { schedule_mode: "RANGE", due_date: day("2025-03-01"), end_date: day("2025-03-12") }, "week"],
    ["a running span ending late", { schedule_mode: "RANGE", due_date: day("2025-03-01"), end_date: day("2025-04-01") }, "later"],
    ["a span starting in a month", { schedule_mode: "RANGE", due_date: day("2025-04-10"), end_date: day("2025-04-12") }, "later"],
  ])("%s goes under %s", (_name, fields, section) => {
    expect(dueSectionOf(todo("t", fields), today, weekEnd)).toBe(section);
  });

  it("lists only the sections that have todos, in their fixed order", () => {
    const sections = groupedQuadrantTodos(
      [todo("none"), todo("late", { due_date: day("2025-05-01") }), todo("old", { due_date: day("2025-01-01") })],
      today,
      weekEnd,
    );
    expect(sections.map((section) => [section.title, ids(section.todos)])).toEqual([
      ["已过期", ["old"]],
      ["更远", ["late"]],
      ["无日期", ["none"]],
    ]);
  });

  it("sorts active top-level todos into the four columns by their normalised quadrant", () => {
    const scope = todoListScope(
      LIST,
      [
        todo("q1", { quadrant: "1" }),
        todo("q2", { quadrant: "NOT_URGENT_IMPORTANT" }),
        todo("q3done", { quadrant: "urgent_not_important", is_completed: true }),
        todo("unknown", { quadrant: "HIGH" }),
        todo("dropped", { quadrant: "1", status: "ABANDONED" }),
        todo("sub", { quadrant: "1", parent_id: "q1" }),
      ],
      [],
    );
    expect(
      quadrantColumns(scope, NOW).map((column) => [
        column.mark,
        column.sections.flatMap((section) => ids(section.todos)),
        ids(column.completed),
      ]),
    ).toEqual([
      ["I", ["q1"], []],
      ["II", ["q2"], []],
      ["III", [], ["q3done"]],
      ["IV", ["unknown"], []],
    ]);
  });
});

describe("board columns", () => {
  it("always starts with 未分组 and follows the group order", () => {
    const scope = todoListScope(
      LIST,
      [
        todo("g2open", { group_id: "g2" }),
        todo("g2done", { group_id: "g2", is_completed: true }),
        todo("dropped", { group_id: "g2", status: "ABANDONED" }),
      ],
      [group("g2", 2), group("g1", 1)],
    );
    expect(boardColumns(scope).map((column) => [column.id, ids(column.open), ids(column.completed)])).toEqual([
      [UNGROUPED_SECTION_ID, [], []],
      ["g1", [], []],
      ["g2", ["g2open"], ["g2done"]],
    ]);
  });
});

describe("markers", () => {
  const full = todo("t", { repeat_type: "weekly", reminders: "ON_TIME", linked_event_id: "e", due_date: "2025-03-10" });
  it.each<["list" | "quadrant" | "board", number, string[]]>([
    ["list", 0, ["repeat", "reminder", "link", "due"]],
    ["quadrant", 0, ["reminder", "repeat", "link", "due"]],
    ["board", 2, ["repeat", "subTodos", "reminder", "due"]],
  ])("%s order", (view, subs, expected) => {
    expect(todoMarkers(full, view, subs)).toEqual(expected);
  });

  it("shows none for a plain todo and none for a NONE repeat in any case", () => {
    expect(todoMarkers(todo("t", { repeat_type: "none", reminders: " ", linked_event_id: null }), "list")).toEqual([]);
  });
});

describe("orders a drag writes", () => {
  it.each<[string, string, string[]]>([
    ["a", "c", ["b", "c", "a", "d"]],
    ["d", "a", ["d", "a", "b", "c"]],
    ["b", "b", ["a", "b", "c", "d"]],
    ["x", "b", ["a", "b", "c", "d"]],
  ])("moving %s onto %s", (moved, target, expected) => {
    expect(movedToPositionOf(["a", "b", "c", "d"], moved, target)).toEqual(expected);
  });

  it.each<[string, string | null, string[]]>([
    // From another section, onto the first row: it becomes the first.
    ["x", "a", ["x", "a", "b", "c"]],
    ["x", "c", ["a", "b", "x", "c"]],
    // Onto the section itself, or a row that is not one of its open todos: appended.
    ["x", null, ["a", "b", "c", "x"]],
    ["x", "done", ["a", "b", "c", "x"]],
    // Within the section: taken out first, then placed.
    ["a", "c", ["b", "a", "c"]],
    ["c", null, ["a", "b", "c"]],
  ])("dropping %s before %s", (dragged, before, expected) => {
    expect(sectionOrderAfterDrop(["a", "b", "c"], dragged, before)).toEqual(expected);
  });
});
