import { describe, expect, it } from "vitest";
import type { SyncData } from "../model/entities";
import { normalizeSyncData } from "../data/syncDocument";
import { clampSidebarWidth, createTasksPageModel, sidebarWidthAfterDrag } from "./tasksPageModel";

const NOW = 1_750_000_000_000;
const DAY = 86_400_000;

function doc(fields: Partial<Record<keyof SyncData, unknown[]>>): SyncData {
  return normalizeSyncData(fields);
}

const lists = [
  { id: "n1", name: "工作", type: "NORMAL", sort_order: 2 },
  { id: "t1", name: "家务", type: "todo", sort_order: 1 },
  { id: "g1", name: "年度目标", type: "GOAL", sort_order: 0 },
  { id: "x1", name: "无类型", sort_order: 3 },
  { id: "d1", name: "已删除", type: "TODO", status: "deleted" },
  { id: "a1", name: "已归档", type: "TODO", status: "paused" },
];

const fixture = doc({
  task_lists: lists,
  todos: [
    { id: "td1", task_list_id: "t1", name: "a" },
    { id: "td2", task_list_id: "t1", name: "b", status: "ACTIVE" },
    { id: "td3", task_list_id: "t1", name: "sub", parent_id: "td1" },
    { id: "td4", task_list_id: "t1", name: "gone", status: "deleted" },
    { id: "td5", task_list_id: "t1", name: "abandoned", status: "ABANDONED" },
  ],
  plan_groups: [
    { id: "pg1", task_list_id: "g1" },
    { id: "pg2", task_list_id: "g1", status: "paused" },
    { id: "pg3", task_list_id: "g1", status: "permanently_deleted" },
  ],
  focus_items: [
    { id: "e1", task_list_id: "n1", name: "阅读", status: "normal" },
    { id: "e2", task_list_id: "n1", name: "跑步", status: "normal" },
    { id: "e3", task_list_id: "n1", name: "旧", status: "deleted" },
    { id: "e4", task_list_id: "n1", name: "未放置", status: "normal" },
  ],
  task_items: [
    { id: "i1", task_list_id: "n1", type: "EVENT_ITEM", entity_id: "e1", status: "active", is_visible: true, sort_order: 0 },
    { id: "i2", task_list_id: "n1", type: "EVENT_ITEM", entity_id: "e2", status: "active", is_visible: true, sort_order: 1 },
    { id: "i3", task_list_id: "n1", type: "EVENT_ITEM", entity_id: "e3", status: "active", is_visible: true },
  ],
  countdowns: [
    { id: "c1", task_list_id: "n1", title: "远", target_at: NOW + 30 * DAY },
    { id: "c2", task_list_id: "n1", title: "近", target_at: Math.floor((NOW + DAY) / 1000) },
    { id: "c3", task_list_id: "n1", title: "删", target_at: NOW, status: "deleted" },
  ],
  water_goals: [
    { id: "w0", task_list_id: "n1", status: "deleted" },
    { id: "w1", task_list_id: "n1", card_title: "喝水" },
  ],
  water_records: [
    { id: "wr1", water_goal_id: "w1", amount: 200 },
    { id: "wr2", water_goal_id: "w1", amount: 300, status: "deleted" },
    { id: "wr3", water_goal_id: "w0", amount: 100 },
  ],
  event_records: [
    { id: "r1", event_id: "e1", start_timestamp: NOW - 7 * DAY },
    { id: "r2", event_id: "e1", start_timestamp: NOW - 7 * DAY - 1 },
    { id: "r3", event_id: "e2", start_timestamp: NOW - DAY },
    { id: "r4", event_id: "e2", start_timestamp: NOW - DAY, status: "deleted" },
    { id: "r5", event_id: "e4", start_timestamp: NOW },
  ],
});

describe("createTasksPageModel", () => {
  it("puts the active lists into three sections in list order, each entry with its count", () => {
    const model = createTasksPageModel(fixture, null, NOW);
    expect(model.sections.map((section) => [section.title, section.entries.map((entry) => [entry.name, entry.count])])).toEqual([
      // two placed events and two live countdowns; an unknown kind is a normal list
      ["普通清单", [["工作", 4], ["无类型", 0]]],
      // top-level active todos only
      ["待办清单", [["家务", 2]]],
      // plan groups that are not gone, archived ones included
      ["目标清单", [["年度目标", 2]]],
    ]);
  });

  it("gives each entry its own icon or its kind's default", () => {
    const withIcons = doc({ task_lists: [{ id: "a", type: "GOAL" }, { id: "b", type: "TODO", icon: "emoji:🏠" }, { id: "c" }] });
    const icons = createTasksPageModel(withIcons, null, NOW).sections.flatMap((section) => section.entries.map((entry) => entry.iconKey));
    expect(icons).toEqual(["mdi:briefcase-outline", "emoji:🏠", "mdi:target"]);
  });

  it("shows the selected list, or the first list when the selection is gone", () => {
    expect(createTasksPageModel(fixture, "t1", NOW).selectedList?.id).toBe("t1");
    expect(createTasksPageModel(fixture, "d1", NOW).selectedList?.id).toBe("g1");
    expect(createTasksPageModel(fixture, "missing", NOW).selectedKind).toBe("GOAL");
    expect(createTasksPageModel(fixture, "t1", NOW).normalContent).toBeNull();
  });

  it("collects a normal list's content: events, countdowns by target, cards and recent records", () => {
    const content = createTasksPageModel(fixture, "n1", NOW).normalContent;
    expect(content?.events.map((event) => event.id)).toEqual(["e1", "e2"]);
    expect(content?.countdowns.map((countdown) => countdown.title)).toEqual(["近", "远"]);
    expect(content?.waterGoal?.id).toBe("w1");
    expect(content?.waterRecords.map((record) => record.id)).toEqual(["wr1"]);
    expect(content?.weightGoal).toBeNull();
    // exactly seven days back still counts; a millisecond more does not; deleted records and
    // events outside the list do not
    expect(content?.recentRecordCount).toBe(2);
  });

  it("has no lists to show when every list is gone", () => {
    const model = createTasksPageModel(doc({ task_lists: [{ id: "d", status: "deleted" }] }), "d", NOW);
    expect(model.hasLists).toBe(false);
    expect(model.selectedList).toBeNull();
    expect(model.sections.every((section) => section.entries.length === 0)).toBe(true);
  });
});

describe("sidebar width", () => {
  it.each([
    [280, 280],
    [239, 240],
    [501, 500],
    [-50, 240],
    [1e6, 500],
    [312.6, 313],
    ["320", 320],
    [undefined, 280],
    [null, 280],
    ["wide", 280],
    [Number.NaN, 280],
  ])("a stored width of %j is used as %d", (stored, width) => {
    expect(clampSidebarWidth(stored)).toBe(width);
  });

  it("follows the pointer from where the drag started and stops at either end", () => {
    expect(sidebarWidthAfterDrag(280, 100, 140)).toBe(320);
    expect(sidebarWidthAfterDrag(280, 100, 20)).toBe(240);
    expect(sidebarWidthAfterDrag(280, 100, 900)).toBe(500);
  });
});
