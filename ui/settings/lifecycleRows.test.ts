import { describe, expect, it } from "vitest";
import { DAY_MS } from "../schedule/dates";
import type { SyncData } from "../model/entities";
import { applyChanges } from "../data/actions/apply";
import { restoreArchivedItem } from "../data/actions/archive";
import { deleteTaskList } from "../data/actions/taskLists";
import { restoreDeletedItem } from "../data/actions/trash";
import { NOW, context, doc, planOf } from "../data/actions/testFixtures";
import {
  archiveCounts,
  createArchivedItems,
  createTrashItems,
  formatLifecycleTime,
  permanentDeleteQuestion,
  trashRestorePrompt,
  type LifecycleRow,
} from "./lifecycleRows";

const DELETED = NOW - 5 * DAY_MS;
const trashed = (updated_at = DELETED) => ({ status: "deleted", updated_at });

/** "kind:id" of each row, in the order shown. */
const shape = (rows: readonly LifecycleRow[]) => rows.map((row) => `${row.kind}:${row.id}`);
const row = (rows: readonly LifecycleRow[], id: string) => rows.find((candidate) => candidate.id === id)!;

describe("trash rows", () => {
  // A normal list deleted with two events and a water card; one event of it had been deleted a
  // day earlier on its own, and a todo list whose todo went with it.
  const data: SyncData = doc({
    task_lists: [
      { id: "N", name: "读书会", type: "NORMAL", ...trashed() },
      { id: "T", name: "周末", type: "TODO", ...trashed(DELETED - 1000) },
      { id: "L", name: "生活", type: "NORMAL", status: "active", updated_at: DELETED },
      { id: "X", name: "旧清单", type: "TODO", status: "permanently_deleted", updated_at: DELETED },
    ],
    focus_items: [
      { id: "e1", name: "晨读", task_list_id: "N", icon: "emoji:📚", ...trashed() },
      { id: "e2", name: "夜读", task_list_id: "N", ...trashed() },
      { id: "eEarlier", name: "书评", task_list_id: "N", ...trashed(DELETED - DAY_MS) },
      { id: "eLive", name: "跑步", task_list_id: "L", ...trashed(DELETED + 2000) },
      { id: "eGone", name: "散步", task_list_id: "L", status: "permanently_deleted", updated_at: DELETED },
    ],
    water_goals: [{ id: "w1", task_list_id: "N", ...trashed() }],
    weight_goals: [{ id: "kg", task_list_id: "L", card_title: "减脂", ...trashed(DELETED + 3000) }],
    todos: [
      { id: "t1", name: "洗车", task_list_id: "T", ...trashed(DELETED - 1000) },
      { id: "t2", name: "买菜", task_list_id: "X", ...trashed() },
      { id: "t3", name: "no time", task_list_id: "L", status: "deleted" },
    ],
  });
  const rows = createTrashItems(data, NOW);

  it("shows a list with what was deleted with it, and everything else deleted on its own, newest first", () => {
    expect(shape(rows)).toEqual([
      "weight_goal:kg",
      "event:eLive",
      "task_list:N",
      "todo:t2",
      "task_list:T",
      "todo:t1",
      "event:eEarlier",
    ]);
    expect(row(rows, "N")).toMatchObject({ subtitle: "2个事件、1个喝水", typeLabel: "普通清单", name: "读书会" });
    expect(row(rows, "T")).toMatchObject({ subtitle: "1个待办", typeLabel: "待办清单", icon: "" });
  });

  it("marks rows whose list is in the trash or gone for good", () => {
    expect(row(rows, "eEarlier")).toMatchObject({ parentName: "读书会", parentId: "N", parentDeleted: true, parentErased: false });
    expect(row(rows, "eLive")).toMatchObject({ parentName: "生活", parentDeleted: false, parentErased: false });
    expect(row(rows, "t2")).toMatchObject({ parentName: "旧清单", parentDeleted: false, parentErased: true });
    expect(row(rows, "kg")).toMatchObject({ name: "减脂", subtitle: "体重卡片", icon: "mdi:scale-bathroom" });
  });

  it.each([
    ["29 days ago", 29, true],
    ["exactly 30 days ago", 30, true],
    ["31 days ago", 31, false],
  ])("keeps a list deleted %s: %s", (_, days, shown) => {
    const old = doc({ task_lists: [{ id: "A", type: "TODO", ...trashed(NOW - days * DAY_MS) }] });
    expect(shape(createTrashItems(old, NOW))).toEqual(shown ? ["task_list:A"] : []);
  });

  it("shows a goal list deleted with the real action as one row counting its plans and groups", () => {
    const before = doc({
      task_lists: [{ id: "G", name: "年度目标", type: "GOAL", status: "active", updated_at: 1 }],
      task_items: [{ id: "ti", task_list_id: "G", type: "GOAL_PLAN_GROUP", entity_id: "pg1", status: "active", updated_at: 1 }],
      plan_groups: [
        { id: "pg1", task_list_id: "G", name: "健康", status: "active", updated_at: 1 },
        { id: "pg2", task_list_id: "G", name: "学习", status: "active", updated_at: 1 },
      ],
      plans: [
        { id: "p1", plan_group_id: "pg1", name: "跑步", status: "active", updated_at: 1 },
        { id: "p2", plan_group_id: "pg1", name: "游泳", status: "active", updated_at: 1 },
        { id: "p3", plan_group_id: "pg2", name: "读书", status: "active", updated_at: 1 },
      ],
    });
    const deleted = applyChanges(before, planOf(deleteTaskList({ ...context(before), now: DELETED }, { id: "G" })).changes);
    const goalRows = createTrashItems(deleted, NOW);
    expect(shape(goalRows)).toEqual(["task_list:G"]);
    expect(goalRows[0]).toMatchObject({ subtitle: "3个计划、2个分组", typeLabel: "目标清单", icon: "mdi:bullseye" });
  });

  it("names each row with a kind the restore action knows", () => {
    const listed = rows.filter((candidate) => !candidate.parentErased);
    for (const candidate of listed) {
      const prompt = trashRestorePrompt(candidate);
      if (prompt.type === "blocked") continue;
      expect(restoreDeletedItem(context(data), candidate.id, candidate.kind, prompt.withList), candidate.key).not.toBeNull();
    }
  });
});

describe("restoring and clearing a trash row", () => {
  const base: LifecycleRow = { key: "k", id: "i", kind: "event", name: "晨读", subtitle: "事件", typeLabel: "事件", updatedAt: 1, icon: "" };
  it.each([
    ["an event whose list is deleted", { parentDeleted: true, parentName: "读书会" }, "blocked", "该事件所在的清单「读书会」已被删除，无法单独恢复。"],
    [
      "a todo whose list is deleted",
      { kind: "todo", typeLabel: "待办", parentDeleted: true, parentName: "周末" },
      "恢复待办",
      "该待办所属的清单「周末」已被删除。恢复此待办将同时恢复该清单。",
    ],
    [
      "a todo whose list is gone for good",
      { kind: "todo", typeLabel: "待办", parentErased: true, parentName: "旧清单" },
      "blocked",
      "该待办所在的清单「旧清单」已被删除，无法单独恢复。",
    ],
    ["an event in a live list", { parentDeleted: false, parentName: "生活" }, "恢复项目", "确定要恢复事件「晨读」吗？"],
  ])("%s", (_, change, title, content) => {
    const prompt = trashRestorePrompt({ ...base, ...change });
    expect(prompt.type === "blocked" ? "blocked" : prompt.title).toBe(title);
    expect(prompt.content).toBe(content);
    if (prompt.type === "confirm") expect(prompt.withList).toBe(title === "恢复待办");
  });

  it.each([
    [{ kind: "task_list", typeLabel: "待办清单", name: "周末" }, "确定要永久删除待办清单「周末」吗？（包括其中的所有内容）此操作不可撤销。"],
    [{ kind: "todo", typeLabel: "待办", name: "洗车" }, "确定要永久删除待办「洗车」吗？此操作不可撤销。"],
  ])("asks before deleting %j for good", (change, question) => {
    expect(permanentDeleteQuestion({ ...base, ...change })).toBe(question);
  });
});

describe("archive rows", () => {
  const active = { status: "active", updated_at: 10 };
  const data: SyncData = doc({
    task_lists: [
      { id: "G", name: "年度目标", type: "GOAL", status: "abandoned", updated_at: 50 },
      { id: "N", name: "爱好", type: "NORMAL", status: "Paused", updated_at: 40, icon: "emoji:🎨" },
      { id: "E", name: "空清单", type: "NORMAL", status: "paused", updated_at: 41 },
      { id: "T", name: "待办", type: "TODO", status: "completed", updated_at: 30 },
      { id: "L", name: "生活", type: "GOAL", ...active },
    ],
    plan_groups: [
      { id: "inG", task_list_id: "G", name: "组一", status: "abandoned", updated_at: 20 },
      { id: "pgL", task_list_id: "L", name: "健康", status: "abandoned", updated_at: 60 },
      { id: "pgLive", task_list_id: "L", name: "学习", ...active },
    ],
    plans: [
      { id: "pInG", plan_group_id: "inG", status: "abandoned", updated_at: 20 },
      { id: "pInPgL", plan_group_id: "pgL", status: "abandoned", updated_at: 60 },
      { id: "pOwn", plan_group_id: "pgLive", name: "背单词", status: "abandoned", updated_at: 70 },
      { id: "pDone", plan_group_id: "pgLive", name: "读完一本书", status: "completed", updated_at: 5 },
    ],
    focus_items: [
      { id: "eArchived", name: "钢琴", task_list_id: "L", status: "archived", updated_at: 80 },
      { id: "eInN", name: "画画", task_list_id: "N", status: "paused", updated_at: 40 },
      { id: "eGone", name: "旧", task_list_id: "L", status: "deleted", updated_at: 90 },
    ],
    water_goals: [{ id: "w", task_list_id: "N", ...active }],
    weight_goals: [
      { id: "k1", task_list_id: "N", ...active },
      { id: "k2", task_list_id: "N", status: "deleted", updated_at: 1 },
    ],
  });

  it.each([
    ["abandoned", ["event:eArchived", "plan:pOwn", "plan_group:pgL", "goal_task_list:G"], { lists: 1, plans: 2, events: 1 }],
    ["paused", ["normal_task_list:E", "normal_task_list:N"], { lists: 2, plans: 0, events: 0 }],
    ["completed", ["todo_task_list:T", "plan:pDone"], { lists: 1, plans: 1, events: 0 }],
  ])("the %s tab leaves out what comes back with a row above it", (tab, expected, counts) => {
    const rows = createArchivedItems(data, tab);
    expect(shape(rows)).toEqual(expected);
    expect(archiveCounts(rows)).toEqual(counts);
  });

  it("describes each row", () => {
    const abandoned = createArchivedItems(data, "abandoned");
    expect(row(abandoned, "G")).toMatchObject({ subtitle: "1个分组，1个计划", typeLabel: "目标清单", icon: "mdi:bullseye" });
    expect(row(abandoned, "pgL")).toMatchObject({ subtitle: "1个计划", typeLabel: "计划组", parentName: "生活" });
    expect(row(abandoned, "pOwn")).toMatchObject({ subtitle: "计划", typeLabel: "计划", parentName: "学习" });
    expect(row(abandoned, "eArchived")).toMatchObject({ typeLabel: "事件", parentName: "生活", icon: "mdi:calendar-check-outline" });
    const paused = createArchivedItems(data, "paused");
    // every card counts, whatever its status
    expect(row(paused, "N")).toMatchObject({ subtitle: "1个事件、1个喝水卡片、2个体重卡片", icon: "emoji:🎨" });
    expect(row(paused, "E").subtitle).toBe("0个卡片");
    expect(row(createArchivedItems(data, "completed"), "T").subtitle).toBe("待办清单");
  });

  it("names each row with a kind the restore action knows", () => {
    for (const tab of ["abandoned", "paused", "completed"]) {
      for (const candidate of createArchivedItems(data, tab)) {
        expect(restoreArchivedItem(context(data), candidate.id, candidate.kind), candidate.key).not.toBeNull();
      }
    }
  });
});

describe("formatLifecycleTime", () => {
  const MIN = 60_000;
  const HOUR = 60 * MIN;
  it.each([
    [0, "刚刚"],
    [59_999, "刚刚"],
    [-5 * MIN, "刚刚"],
    [MIN, "1分钟前"],
    [59 * MIN + 59_000, "59分钟前"],
    [HOUR, "1小时前"],
    [23 * HOUR + 59 * MIN, "23小时前"],
    [DAY_MS, "1天前"],
    [7 * DAY_MS - 1, "6天前"],
  ])("%d ms ago reads %s", (ago, expected) => {
    expect(formatLifecycleTime(NOW - ago, NOW)).toBe(expected);
  });

  it("gives the month and day from a week on", () => {
    const time = new Date(2025, 0, 5, 9, 30).getTime();
    expect(formatLifecycleTime(time, time + 8 * DAY_MS)).toBe("01月05日");
  });
});
