import { describe, expect, it } from "vitest";
import type { SyncData } from "../model/entities";
import { createSearchIndex, recentLimit, resultLimit, searchIndex, type SearchItem } from "./search";

const T = new Date(2025, 4, 10, 9, 0).getTime();
const HOUR = 3_600_000;

/** One or two records of every kind, spread over time so that the index order is known. */
function fixture(): Partial<SyncData> {
  return {
    task_lists: [
      { id: "life", name: "生活", type: "NORMAL" },
      { id: "work", name: "工作待办", type: "TODO" },
      { id: "okr", name: "年度目标", type: "GOAL" },
      { id: "old", name: "旧清单", status: "deleted" },
    ],
    focus_items: [
      {
        id: "run",
        task_list_id: "life",
        name: "Morning Run",
        icon: "emoji:🏃",
        tags: "健康,习惯",
        extra_info: '{"note":"河边"}',
        dynamic_properties: '[{"name":"距离"}]',
        updated_at: T,
      },
      { id: "read", task_list_id: "life", name: "读书", icon: "", updated_at: T - 10 * HOUR },
      { id: "gone-event", task_list_id: "old", name: "旧事件", status: "deleted", updated_at: T },
    ],
    todos: [
      {
        id: "report",
        task_list_id: "work",
        name: "提交周报",
        note: "发给组长",
        description: "不该出现",
        due_date: "20250512",
        updated_at: T - 1 * HOUR,
      },
      { id: "mail", task_list_id: "work", name: "回复邮件", description: "客户询价", updated_at: T - 11 * HOUR },
    ],
    plan_groups: [{ id: "g1", task_list_id: "okr", name: "阅读计划" }],
    plans: [
      {
        id: "pages",
        plan_group_id: "g1",
        name: "每天读书",
        unit: "页",
        linked_entity_name: "读书",
        linked_property_name: "页数",
        updated_at: T - 2 * HOUR,
      },
    ],
    countdowns: [
      {
        id: "trip",
        task_list_id: "life",
        title: "旅行",
        target_at: new Date(2025, 6, 1).getTime(),
        repeat_type: "yearly",
        display_unit: "d",
        updated_at: T - 3 * HOUR,
      },
    ],
    event_records: [
      { id: "er1", event_id: "run", start_timestamp: T - 4 * HOUR, property_values: '{"p1":"5公里"}' },
      { id: "er2", event_id: "gone-event", start_timestamp: T - 12 * HOUR, updated_at: T - 12 * HOUR },
    ],
    plan_completion_records: [
      {
        id: "pr1",
        plan_id: "pages",
        date: "2025-05-09",
        completed_amount: 30,
        note: "读完第三章",
        record_type: "QUANTIFIED",
        target_amount: 50,
        updated_at: T - 5 * HOUR,
      },
    ],
    focus_sessions: [
      {
        id: "fs-event",
        focus_item_id: "run",
        focus_item_name: "",
        entity_type: "event_item",
        entity_id: "run",
        start_time: new Date(2025, 4, 8, 7, 0).getTime(),
        duration: 5400,
        mood: "focused",
        reflection: "状态不错",
        status: "normal",
        updated_at: T - 6 * HOUR,
      },
      { id: "fs-todo", entity_type: "todo", entity_id: "report", duration: 1500, created_at: T - 13 * HOUR },
      { id: "fs-plan", entity_type: "PLAN", entity_id: "pages", focus_item_name: "专心读", duration: 30, updated_at: T - 14 * HOUR },
      { id: "fs-none", duration: 45, updated_at: T - 15 * HOUR },
    ],
    todo_execution_records: [
      {
        id: "tr1",
        todo_id: "report",
        completed_at: new Date(2025, 4, 6, 18, 0).getTime(),
        execution_status: "COMPLETED",
        sub_todo_snapshot: '[{"name":"附图表"}]',
        updated_at: T - 7 * HOUR,
      },
    ],
    water_goals: [{ id: "wg", task_list_id: "life", card_title: "喝水" }],
    water_records: [{ id: "w1", water_goal_id: "wg", amount: 250, record_time: T - 8 * HOUR }],
    weight_goals: [{ id: "kg", task_list_id: "life", card_title: "" }],
    weight_records: [{ id: "k1", weight_goal_id: "kg", weight: 68.5, record_time: T - 9 * HOUR, created_at: T - 9 * HOUR }],
  };
}

const index = createSearchIndex(fixture());
const item = (key: string) => index.find((entry) => entry.key === key);
const keysOf = (items: readonly SearchItem[]) => items.map((entry) => entry.key);

describe("the search index", () => {
  it.each<[string, Partial<SearchItem>]>([
    ["event-run", { route: "tasks", taskListId: "life", title: "Morning Run", subtitle: "生活 · 健康,习惯", typeLabel: "事件", icon: "emoji:🏃" }],
    ["event-read", { subtitle: "生活", icon: "mdi:calendar-check-outline" }],
    ["todo-report", { route: "tasks", taskListId: "work", title: "提交周报", subtitle: "工作待办 · 发给组长", typeLabel: "待办", icon: "mdi:checkbox-outline" }],
    ["todo-mail", { subtitle: "工作待办 · 客户询价" }],
    ["plan-pages", { route: "tasks", taskListId: "okr", subtitle: "阅读计划 · 年度目标 · 页", typeLabel: "计划", icon: "mdi:bullseye" }],
    ["countdown-trip", { taskListId: "life", subtitle: "2025-07-01 · 生活", typeLabel: "倒数日", icon: "mdi:calendar-clock-outline" }],
    ["event-record-er1", { route: "view", taskListId: "life", title: "Morning Run", subtitle: "2025-05-10 · 事件记录", typeLabel: "事件记录", icon: "emoji:🏃" }],
    ["plan-record-pr1", { route: "view", taskListId: "okr", title: "每天读书", subtitle: "2025-05-09 · 30页 · 读完第三章", typeLabel: "计划记录", icon: "mdi:bullseye" }],
    ["focus-record-fs-event", { route: "view", taskListId: "life", title: "Morning Run", subtitle: "2025-05-08 · 1小时30分钟", typeLabel: "专注记录", icon: "emoji:🏃" }],
    ["focus-record-fs-todo", { taskListId: "work", title: "提交周报", subtitle: "25分钟", icon: "mdi:timer-outline" }],
    ["focus-record-fs-plan", { taskListId: "okr", title: "专心读", subtitle: "30秒" }],
    ["focus-record-fs-none", { taskListId: null, title: "专注记录", subtitle: "45秒" }],
    ["todo-record-tr1", { route: "view", taskListId: "work", title: "提交周报", subtitle: "2025-05-06 · COMPLETED", typeLabel: "待办记录", icon: "mdi:checkbox-marked-outline" }],
    ["water-record-w1", { route: "tasks", taskListId: "life", title: "喝水", subtitle: "2025-05-10 · 250ml", typeLabel: "喝水记录", icon: "mdi:cup-water" }],
    ["weight-record-k1", { route: "tasks", taskListId: "life", title: "体重记录", subtitle: "2025-05-10 · 68.5kg", typeLabel: "体重记录", icon: "mdi:scale-bathroom" }],
  ])("describes %s", (key, expected) => {
    expect(item(key)).toMatchObject(expected);
  });

  it("lends neither name nor list from a gone parent", () => {
    expect(item("event-record-er2")).toMatchObject({ title: "事件记录", taskListId: null, icon: "mdi:calendar-check-outline" });
  });

  it("is newest first, falling back to creation time and then the kind's own time", () => {
    const times = index.map((entry) => entry.updatedAt);
    expect(times).toEqual([...times].sort((a, b) => b - a));
    expect(item("event-record-er1")?.updatedAt).toBe(T - 4 * HOUR);
    expect(item("water-record-w1")?.updatedAt).toBe(T - 8 * HOUR);
    expect(item("focus-record-fs-todo")?.updatedAt).toBe(T - 13 * HOUR);
    expect(keysOf(index).slice(0, 3)).toEqual(["event-run", "todo-report", "plan-pages"]);
  });

  it.each([
    ["deleted", false],
    ["Deleted", false],
    ["permanently_deleted", false],
    [" ARCHIVED ", false],
    ["active", true],
    ["normal", true],
    ["paused", true],
    [undefined, true],
  ])("with status %j lists the record: %s", (status, listed) => {
    const kinds = createSearchIndex({
      focus_items: [{ id: "e", name: "目标词", status }],
      todos: [{ id: "t", name: "目标词", status }],
      countdowns: [{ id: "c", title: "目标词", status }],
      water_records: [{ id: "w", amount: 1, status }],
    });
    expect(kinds).toHaveLength(listed ? 4 : 0);
    expect(searchIndex(kinds, "目标词")).toHaveLength(listed ? 3 : 0);
  });

  it("indexes nothing for an empty document", () => {
    expect(createSearchIndex({})).toEqual([]);
  });
});

describe("a search query", () => {
  it.each([
    ["河边", ["event-run"]],
    ["距离", ["event-run"]],
    ["2025-05-12", ["todo-report"]],
    ["不该出现", []],
    ["页数", ["plan-pages"]],
    ["yearly", ["countdown-trip"]],
    ["5公里", ["event-record-er1"]],
    ["quantified", ["plan-record-pr1"]],
    ["状态不错", ["focus-record-fs-event"]],
    ["附图表", ["todo-record-tr1"]],
    ["250", ["water-record-w1"]],
    ["68.5", ["weight-record-k1"]],
    ["旧", []],
  ])("%j finds %j", (query, keys) => {
    expect(keysOf(searchIndex(index, query))).toEqual(keys);
  });

  it.each(["MORNING RUN", "  morning   run ", "Morning\u3000Run"])("ignores case and spacing in %j", (query) => {
    expect(keysOf(searchIndex(index, query))).toContain("event-run");
  });

  it("shows the most recent items for an empty query", () => {
    expect(searchIndex(index, "   ")).toEqual(index.slice(0, recentLimit));
  });

  it("ranks equal keywords, then a prefix, then a mere mention, newest first within each", () => {
    const ranked = createSearchIndex({
      todos: [
        { id: "inside-new", name: "周末跑步", updated_at: 90 },
        { id: "prefix-old", name: "跑步 机", updated_at: 10 },
        { id: "prefix-new", name: "跑步鞋", updated_at: 50 },
        { id: "inside-old", name: "晨间跑步", updated_at: 5 },
      ],
      countdowns: [{ id: "exact", title: "跑步", updated_at: 1, status: "active" }],
    });
    // A todo's keywords end with its type label, so only a bare countdown can equal the query.
    expect(keysOf(searchIndex(ranked, "跑步 倒数日"))).toEqual(["countdown-exact"]);
    expect(keysOf(searchIndex(ranked, "跑步"))).toEqual([
      "todo-prefix-new",
      "todo-prefix-old",
      "countdown-exact",
      "todo-inside-new",
      "todo-inside-old",
    ]);
  });

  it("puts an exact match above every other", () => {
    const ranked = createSearchIndex({
      countdowns: [
        { id: "mention", title: "我的 倒数日", updated_at: 30 },
        { id: "prefix", title: "倒数日 长", updated_at: 20 },
      ],
    });
    const exact = ranked.find((entry) => entry.key === "countdown-mention")!.keywords;
    expect(keysOf(searchIndex(ranked, exact))).toEqual(["countdown-mention"]);
    const withExact = [...ranked, { ...ranked[0], key: "exact", keywords: "倒数日", updatedAt: 0 }];
    expect(keysOf(searchIndex(withExact, "倒数日"))).toEqual(["exact", "countdown-prefix", "countdown-mention"]);
  });

  it("agrees with scoring and sorting every item on a large index, and stops at the limit", () => {
    const names = ["跑步", "跑步鞋", "晨间跑步", "读书", "跑"];
    const todos = Array.from({ length: 400 }, (_, n) => ({
      id: `t${n}`,
      name: names[(n * 7) % names.length],
      updated_at: (n * 7919) % 1000,
    }));
    const countdowns = Array.from({ length: 60 }, (_, n) => ({ id: `c${n}`, title: "跑步", updated_at: n }));
    const big = createSearchIndex({ todos, countdowns });
    for (const query of ["跑步", "跑", "跑步 倒数日", "读书", "没有这个"]) {
      const expected = reference(big, query);
      expect(keysOf(searchIndex(big, query))).toEqual(keysOf(expected));
      expect(expected.length).toBeLessThanOrEqual(resultLimit);
    }
    expect(searchIndex(big, "跑")).toHaveLength(resultLimit);
  });
});

/** The ranking written out plainly: score every item, drop misses, sort, cut. */
function reference(items: readonly SearchItem[], query: string): SearchItem[] {
  const needle = query.trim().toLowerCase().replace(/\s+/g, " ");
  const score = (keywords: string) =>
    keywords === needle ? 100 : keywords.startsWith(needle) ? 60 : keywords.includes(needle) ? 30 : 0;
  return items
    .map((entry) => ({ entry, score: score(entry.keywords) }))
    .filter(({ score: value }) => value > 0)
    .sort((a, b) => b.score - a.score || b.entry.updatedAt - a.entry.updatedAt)
    .slice(0, resultLimit)
    .map(({ entry }) => entry);
}
