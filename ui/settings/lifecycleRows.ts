import type { EntityRecord, SyncData, TaskList } from "../model/entities";
import { taskListType } from "../model/listContents";
import { isGone, isTrashed, statusOf } from "../model/status";
import { timestamp } from "../model/time";
import { PLAN_ICON_KEY } from "../kit/iconKeys";

// The rows of the archive and trash pages, computed from the document. Records deleted together
// share one `updated_at`: that is how a deleted list recognises what went with it, and why such
// records show as part of the list's row rather than as rows of their own.

export interface LifecycleRow {
  key: string;
  id: string;
  kind: string;
  name: string;
  subtitle: string;
  typeLabel: string;
  parentName?: string;
  /** Trash rows: the row's list is in the trash too. */
  parentDeleted?: boolean;
  /** Trash rows: the row's list is gone for good, so the row cannot come back to it. */
  parentErased?: boolean;
  parentId?: string;
  /** The record's `updated_at` in milliseconds, 0 when missing. */
  updatedAt: number;
  icon: string;
}

export interface ArchiveTab {
  id: "abandoned" | "paused" | "completed";
  label: string;
  restoreLabel: string;
}

export const archiveTabs: readonly ArchiveTab[] = [
  { id: "abandoned", label: "已放弃", restoreLabel: "恢复" },
  { id: "paused", label: "已暂停", restoreLabel: "取消暂停" },
  { id: "completed", label: "已完成", restoreLabel: "取消完成" },
];

/** How long a deleted record is shown in the trash: 30 days. */
export const TRASH_WINDOW_MS = 2_592_000_000;

export const FALLBACK_ROW_ICON = "📋";
const EVENT_ICON = "mdi:calendar-check-outline";

export function taskListLabel(list: Partial<TaskList> | null | undefined): string {
  const type = taskListType(list);
  return type === "TODO" ? "待办清单" : type === "GOAL" ? "目标清单" : "普通清单";
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export function lifecycleTaskListIcon(list: Partial<TaskList> | null | undefined): string {
  return taskListType(list) === "GOAL" ? PLAN_ICON_KEY : text(list?.icon);
}

/** A record's `updated_at` in milliseconds; 0 when it has none. */
function updatedAt(record: EntityRecord | null | undefined): number {
  const time = timestamp(record?.updated_at);
  return Number.isFinite(time) && time > 0 ? time : 0;
}

function byId<T extends EntityRecord>(records: readonly T[]): Map<string, T> {
  const map = new Map<string, T>();
  for (const record of records) if (record && typeof record.id === "string") map.set(record.id, record);
  return map;
}

function ownedBy<T extends EntityRecord>(records: readonly T[], field: string, ownerId: unknown): T[] {
  return records.filter((record) => record && record[field] === ownerId);
}

/** "3个事件、1个喝水": the non-zero counts, each with its label, else the fallback. */
function countText(counts: readonly [number, string][], empty: string): string {
  const parts = counts.filter(([count]) => count > 0).map(([count, label]) => `${count}个${label}`);
  return parts.length > 0 ? parts.join("、") : empty;
}

const newestFirst = (a: LifecycleRow, b: LifecycleRow) => b.updatedAt - a.updatedAt;

export function archiveTaskListSubtitle(data: SyncData, list: TaskList): string {
  const type = taskListType(list);
  if (type === "TODO") return "待办清单";
  if (type === "GOAL") {
    const groups = ownedBy(data.plan_groups, "task_list_id", list.id);
    const groupIds = new Set(groups.map((group) => group.id));
    const plans = data.plans.filter((plan) => plan && groupIds.has(plan.plan_group_id as string));
    return `${groups.length}个分组，${plans.length}个计划`;
  }
  return countText(
    [
      [ownedBy(data.focus_items, "task_list_id", list.id).length, "事件"],
      [ownedBy(data.water_goals, "task_list_id", list.id).length, "喝水卡片"],
      [ownedBy(data.weight_goals, "task_list_id", list.id).length, "体重卡片"],
    ],
    "0个卡片",
  );
}

/** The archive rows of one tab, newest first. Children of a row in the same state are not rows. */
export function createArchivedItems(data: SyncData, tabId: string): LifecycleRow[] {
  // Events archived here get "archived", which the abandoned tab shows too.
  const matches = (record: EntityRecord | null | undefined, archivedToo = false) => {
    if (!record) return false;
    const status = statusOf(record);
    return status === tabId || (archivedToo && tabId === "abandoned" && status === "archived");
  };
  const lists = byId(data.task_lists);
  const groups = byId(data.plan_groups);
  const matchingLists = new Set(data.task_lists.filter((list) => matches(list)).map((list) => list.id));
  const matchingGroups = new Set(
    data.plan_groups.filter((group) => matches(group) && !matchingLists.has(group.task_list_id as string)).map((group) => group.id),
  );
  const rows: LifecycleRow[] = [];

  for (const list of data.task_lists) {
    if (!list || !matchingLists.has(list.id)) continue;
    const kind = `${taskListType(list).toLowerCase()}_task_list`;
    rows.push({
      key: `${kind}:${list.id}`,
      id: list.id,
      kind,
      name: text(list.name),
      subtitle: archiveTaskListSubtitle(data, list),
      typeLabel: taskListLabel(list),
      updatedAt: updatedAt(list),
      icon: lifecycleTaskListIcon(list),
    });
  }
  for (const group of data.plan_groups) {
    if (!group || !matchingGroups.has(group.id)) continue;
    rows.push({
      key: `plan_group:${group.id}`,
      id: group.id,
      kind: "plan_group",
      name: text(group.name),
      subtitle: `${ownedBy(data.plans, "plan_group_id", group.id).length}个计划`,
      typeLabel: "计划组",
      parentName: optionalName(lists.get(group.task_list_id as string)),
      updatedAt: updatedAt(group),
      icon: "mdi:folder-target-outline",
    });
  }
  for (const plan of data.plans) {
    if (!matches(plan)) continue;
    const group = groups.get(plan.plan_group_id as string);
    // A plan whose group or list is archived in the same state comes back with it.
    if (group && (matches(group) || matchingLists.has(group.task_list_id as string))) continue;
    rows.push({
      key: `plan:${plan.id}`,
      id: plan.id,
      kind: "plan",
      name: text(plan.name),
      subtitle: "计划",
      typeLabel: "计划",
      parentName: optionalName(group),
      updatedAt: updatedAt(plan),
      icon: PLAN_ICON_KEY,
    });
  }
  for (const event of data.focus_items) {
    if (!matches(event, true) || matchingLists.has(event.task_list_id as string)) continue;
    rows.push({
      key: `event:${event.id}`,
      id: event.id,
      kind: "event",
      name: text(event.name),
      subtitle: "事件",
      typeLabel: "事件",
      parentName: optionalName(lists.get(event.task_list_id as string)),
      updatedAt: updatedAt(event),
      icon: text(event.icon) || EVENT_ICON,
    });
  }
  return rows.sort(newestFirst);
}

function optionalName(record: EntityRecord | undefined): string | undefined {
  const name = text(record?.name);
  return name === "" ? undefined : name;
}

/** What was deleted together with the list: deleted, with the list's own deletion time. */
export function trashTaskListSubtitle(data: SyncData, list: TaskList): string {
  const at = updatedAt(list);
  const withList = <T extends EntityRecord>(records: readonly T[]) =>
    ownedBy(records, "task_list_id", list.id).filter((record) => isTrashed(record) && updatedAt(record) === at);
  const groups = withList(data.plan_groups);
  const groupIds = new Set(groups.map((group) => group.id));
  const plans = data.plans.filter(
    (plan) => plan && groupIds.has(plan.plan_group_id as string) && isTrashed(plan) && updatedAt(plan) === at,
  );
  return countText(
    [
      [withList(data.focus_items).length, "事件"],
      [withList(data.water_goals).length, "喝水"],
      [withList(data.weight_goals).length, "体重"],
      [plans.length, "计划"],
      [groups.length, "分组"],
      [withList(data.todos).length, "待办"],
    ],
    "0个事项",
  );
}

/**
 * The trash rows deleted within the last 30 days, newest first. Events and cards deleted with
 * their list are part of the list's row and come back with it; tombstones are shown nowhere.
 */
export function createTrashItems(data: SyncData, now: number): LifecycleRow[] {
  const lists = byId(data.task_lists);
  const rows: LifecycleRow[] = [];
  const parentOf = (listId: unknown) => {
    const list = typeof listId === "string" ? lists.get(listId) : undefined;
    if (!list) return {};
    return {
      parentId: list.id,
      parentName: optionalName(list),
      parentDeleted: isTrashed(list),
      parentErased: isGone(list) && !isTrashed(list),
    };
  };
  const deletedWithList = (record: EntityRecord) => {
    const list = lists.get(record.task_list_id as string);
    return isTrashed(list) && updatedAt(list) === updatedAt(record);
  };

  for (const list of data.task_lists) {
    if (!isTrashed(list)) continue;
    rows.push({
      key: `task_list:${list.id}`,
      id: list.id,
      kind: "task_list",
      name: text(list.name),
      subtitle: trashTaskListSubtitle(data, list),
      typeLabel: taskListLabel(list),
      updatedAt: updatedAt(list),
      icon: lifecycleTaskListIcon(list),
    });
  }
  for (const todo of data.todos) {
    if (!isTrashed(todo)) continue;
    rows.push({
      key: `todo:${todo.id}`,
      id: todo.id,
      kind: "todo",
      name: text(todo.name),
      subtitle: "待办",
      typeLabel: "待办",
      ...parentOf(todo.task_list_id),
      updatedAt: updatedAt(todo),
      icon: "mdi:checkbox-outline",
    });
  }
  const others: [readonly EntityRecord[], string, (record: EntityRecord) => Omit<LifecycleRow, "key" | "id" | "kind" | "updatedAt">][] = [
    [data.focus_items, "event", (event) => ({ name: text(event.name), subtitle: "事件", typeLabel: "事件", icon: text(event.icon) || EVENT_ICON })],
    [data.water_goals, "water_goal", (card) => ({ name: text(card.card_title) || "喝水", subtitle: "喝水卡片", typeLabel: "喝水卡片", icon: "mdi:cup-water" })],
    [
      data.weight_goals,
      "weight_goal",
      (card) => ({ name: text(card.card_title) || "体重记录", subtitle: "体重卡片", typeLabel: "体重卡片", icon: "mdi:scale-bathroom" }),
    ],
  ];
  for (const [records, kind, describe] of others) {
    for (const record of records) {
      if (!isTrashed(record) || deletedWithList(record)) continue;
      rows.push({ key: `${kind}:${record.id}`, id: record.id, kind, ...describe(record), ...parentOf(record.task_list_id), updatedAt: updatedAt(record) });
    }
  }
  const cutoff = now - TRASH_WINDOW_MS;
  return rows.filter((row) => row.updatedAt >= cutoff).sort(newestFirst);
}

/** "刚刚", "5分钟前", "3小时前", "2天前", else "03月07日". */
export function formatLifecycleTime(time: number, now: number): string {
  const elapsed = now - time;
  if (elapsed < 60_000) return "刚刚";
  if (elapsed < 3_600_000) return `${Math.max(1, Math.floor(elapsed / 60_000))}分钟前`;
  if (elapsed < 86_400_000) return `${Math.floor(elapsed / 3_600_000)}小时前`;
  if (elapsed < 7 * 86_400_000) return `${Math.floor(elapsed / 86_400_000)}天前`;
  const date = new Date(time);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(date.getMonth() + 1)}月${two(date.getDate())}日`;
}

/** The counts of an archive tab's summary: lists, plans (and plan groups), events. */
export function archiveCounts(rows: readonly LifecycleRow[]): { lists: number; plans: number; events: number } {
  return {
    lists: rows.filter((row) => row.kind.endsWith("task_list")).length,
    plans: rows.filter((row) => row.kind === "plan" || row.kind === "plan_group").length,
    events: rows.filter((row) => row.kind === "event").length,
  };
}

/** What the trash's "恢复" asks before restoring a row. */
export type TrashRestorePrompt =
  | { type: "blocked"; title: string; content: string }
  | { type: "confirm"; title: string; content: string; okText: string; withList: boolean };

export function trashRestorePrompt(row: LifecycleRow): TrashRestorePrompt {
  const listName = row.parentName ?? "";
  // A list that is gone for good cannot take anything back: a todo restored into it would be
  // invisible everywhere.
  if (row.parentErased || (row.parentDeleted && row.kind !== "todo")) {
    return { type: "blocked", title: "无法恢复", content: `该${row.typeLabel}所在的清单「${listName}」已被删除，无法单独恢复。` };
  }
  if (row.parentDeleted) {
    return {
      type: "confirm",
      title: "恢复待办",
      content: `该待办所属的清单「${listName}」已被删除。恢复此待办将同时恢复该清单。`,
      okText: "确定",
      withList: true,
    };
  }
  return { type: "confirm", title: "恢复项目", content: `确定要恢复${row.typeLabel}「${row.name}」吗？`, okText: "恢复", withList: false };
}

/** The question before a row is deleted for good. */
export function permanentDeleteQuestion(row: LifecycleRow): string {
  const whole = row.kind === "task_list" ? "（包括其中的所有内容）" : "";
  return `确定要永久删除${row.typeLabel}「${row.name}」吗？${whole}此操作不可撤销。`;
}
