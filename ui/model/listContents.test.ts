import { describe, expect, it } from "vitest";
import type { EventRecord, FocusItem, FocusSession, TaskItem, TaskList, Todo } from "./entities";
import {
  eventRecordsForEvent,
  eventsForList,
  listSort,
  sessionsForEvent,
  taskListType,
  todosForList,
} from "./listContents";

const names = (records: readonly { name?: string }[]) => records.map((record) => record.name);

describe("listSort", () => {
  it("orders by either spelling of the sort order, then by Chinese name, missing order as 0", () => {
    const records = [
      { id: "1", name: "张", sort_order: 2 },
      { id: "2", name: "波", sortOrder: 2 },
      { id: "3", name: "阿", sortOrder: "1" },
      { id: "4", name: "无序" },
      { id: "5", name: "负", sort_order: -1 },
      { id: "6", name: "阿", sort_order: null, sortOrder: 3 },
    ];
    expect(listSort(records).map((record) => record.id)).toEqual(["5", "4", "3", "2", "1", "6"]);
    expect(records[0].id).toBe("1");
  });
});

describe("taskListType", () => {
  it.each<[Partial<TaskList> | undefined, string]>([
    [{ id: "l", type: "todo" }, "TODO"],
    [{ id: "l", type: " Goal " }, "GOAL"],
    [{ id: "l" }, "NORMAL"],
    [{ id: "l", type: "" }, "NORMAL"],
    [undefined, "NORMAL"],
  ])("%j is %s", (list, expected) => {
    expect(taskListType(list)).toBe(expected);
  });
});

describe("eventsForList", () => {
  const list: TaskList = { id: "L", name: "生活" };
  const event = (id: string, name: string, extra: Partial<FocusItem> = {}): FocusItem => ({
    id,
    name,
    task_list_id: "L",
    ...extra,
  });
  const item = (entityId: string, extra: Partial<TaskItem> = {}): TaskItem => ({
    id: `item-${entityId}`,
    task_list_id: "L",
    type: "EVENT_ITEM",
    entity_id: entityId,
    ...extra,
  });

  const twoEvents = [event("a", "甲"), event("b", "乙")];

  it.each<[string, TaskItem[], FocusItem[], string[]]>([
    ["a hidden task item leaves the event out", [item("a", { is_visible: false }), item("b")], twoEvents, ["乙"]],
    ["a deleted task item leaves the event out", [item("a", { status: "Deleted" }), item("b")], twoEvents, ["乙"]],
    ["a tombstone task item leaves the event out", [item("a", { status: "permanently_deleted" })], twoEvents, []],
    ["the event must name the list itself", [item("a")], [event("a", "甲", { task_list_id: "other" })], []],
    ["the task item must sit in the list", [item("a", { task_list_id: "other" })], [event("a", "甲")], []],
    ["only event task items place events", [item("a", { type: "GOAL" })], [event("a", "甲")], []],
    [
      "gone events stay out",
      [item("a"), item("b")],
      [event("a", "甲", { status: "deleted" }), event("b", "乙", { status: "PERMANENTLY_DELETED" })],
      [],
    ],
    [
      "the task item's order beats the event's own",
      [item("a", { sort_order: 2 }), item("b", { sortOrder: 1 })],
      [event("a", "甲", { sort_order: 0 }), event("b", "乙", { sort_order: 9 })],
      ["乙", "甲"],
    ],
    [
      "the event's own order applies when its task item has none",
      [item("a", { sort_order: 1 }), item("b")],
      [event("a", "甲"), event("b", "乙", { sort_order: 0 })],
      ["乙", "甲"],
    ],
    [
      "ties go by name in Chinese collation",
      [item("a", { sort_order: 1 }), item("b", { sort_order: 1 }), item("c", { sort_order: 1 })],
      [event("a", "张三"), event("b", "阿明"), event("c", "波波")],
      ["阿明", "波波", "张三"],
    ],
    ["two task items place the event once", [item("a"), { ...item("a"), id: "dup" }], [event("a", "甲")], ["甲"]],
    ["type is compared upper-cased", [item("a", { type: "event_item" })], [event("a", "甲")], ["甲"]],
  ])("%s", (_label, items, events, expected) => {
    expect(names(eventsForList(list, items, events))).toEqual(expected);
  });

  it("is empty without a list", () => {
    expect(eventsForList(undefined, [item("a")], [event("a", "甲")])).toEqual([]);
  });
});

describe("todosForList", () => {
  it("gives the list's active top-level todos in list order", () => {
    const todos: Todo[] = [
      { id: "1", task_list_id: "L", name: "乙", sort_order: 1 },
      { id: "2", task_list_id: "L", name: "甲", sort_order: 1 },
      { id: "3", task_list_id: "L", name: "子", parent_id: "1" },
      { id: "4", task_list_id: "L", name: "弃", status: "ABANDONED" },
      { id: "5", task_list_id: "L", name: "删", status: "deleted" },
      { id: "6", task_list_id: "M", name: "别" },
      { id: "7", task_list_id: "L", name: "首", sort_order: 0, status: "ACTIVE" },
    ];
    expect(names(todosForList({ id: "L" }, todos))).toEqual(["首", "甲", "乙"]);
    expect(todosForList(null, todos)).toEqual([]);
  });
});

describe("records and sessions of an event", () => {
  it("gives the event's active records, latest start first, reading any stored time", () => {
    const records: EventRecord[] = [
      { id: "old", event_id: "e", start_timestamp: 1_000_000_000_000 },
      { id: "new", event_id: "e", start_timestamp: 1_700_000_000 },
      { id: "gone", event_id: "e", start_timestamp: 1_800_000_000_000, status: "deleted" },
      { id: "other", event_id: "x", start_timestamp: 1_900_000_000_000 },
    ];
    expect(eventRecordsForEvent("e", records).map((record) => record.id)).toEqual(["new", "old"]);
  });

  it("gives the event's sessions with a positive duration, latest start first", () => {
    const sessions: FocusSession[] = [
      { id: "a", focus_item_id: "e", start_time: 100, duration: 60 },
      { id: "b", focus_item_id: "e", start_time: 300, duration: 60, status: "NORMAL" },
      { id: "zero", focus_item_id: "e", start_time: 400, duration: 0 },
      { id: "deleted", focus_item_id: "e", start_time: 500, duration: 60, status: "deleted" },
      { id: "other", focus_item_id: "x", start_time: 600, duration: 60 },
    ];
    expect(sessionsForEvent("e", sessions).map((session) => session.id)).toEqual(["b", "a"]);
  });
});
