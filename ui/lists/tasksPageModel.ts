import { timestamp } from "../model/time";
import type {
  Countdown,
  FocusItem,
  SyncData,
  TaskList,
  WaterGoal,
  WaterRecord,
  WeightGoal,
  WeightRecord,
} from "../model/entities";
import { resolveSelectedListId, selectableTaskLists } from "../data/appState";
import type { EntityRecord } from "../model/entities";
import { eventsForList, todosForList } from "../model/listContents";
import { isActiveEventRecord, isGone } from "../model/status";
import { taskListIconKey, taskListKind, taskListTypeOption, type TaskListKind } from "../model/taskListKinds";

export const SIDEBAR_MIN_WIDTH = 240;
export const SIDEBAR_MAX_WIDTH = 500;
export const SIDEBAR_DEFAULT_WIDTH = 280;
export const RECENT_RECORD_WINDOW_MS = 604_800_000;

/** A stored or dragged width, kept inside the sidebar's range; anything unreadable is the default. */
export function clampSidebarWidth(width: unknown): number {
  const value = typeof width === "number" ? width : typeof width === "string" && width.trim() !== "" ? Number(width) : NaN;
  if (!Number.isFinite(value)) return SIDEBAR_DEFAULT_WIDTH;
  return Math.round(Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, value)));
}

export interface SidebarEntry {
  id: string;
  name: string;
  iconKey: string;
  kind: TaskListKind;
  count: number;
  list: TaskList;
}

export interface SidebarSection {
  kind: TaskListKind;
  title: string;
  entries: SidebarEntry[];
}

export interface NormalListContent {
  events: FocusItem[];
  /** Soonest target first. */
  countdowns: Countdown[];
  waterGoal: WaterGoal | null;
  waterRecords: WaterRecord[];
  weightGoal: WeightGoal | null;
  weightRecords: WeightRecord[];
  /** Records of the list's events that started at most seven days before now. */
  recentRecordCount: number;
}

export interface TasksPageModel {
  sections: SidebarSection[];
  hasLists: boolean;
  selectedList: TaskList | null;
  selectedKind: TaskListKind | null;
  /** Filled for a selected normal list only. */
  normalContent: NormalListContent | null;
}

const SECTION_ORDER: readonly TaskListKind[] = ["NORMAL", "TODO", "GOAL"];

function ofList<T extends EntityRecord>(records: readonly T[], listId: string): T[] {
  return records.filter((record) => record?.task_list_id === listId && !isGone(record));
}

function countFor(list: TaskList, kind: TaskListKind, data: SyncData): number {
  if (kind === "TODO") return todosForList(list, data.todos).length;
  if (kind === "GOAL") return ofList(data.plan_groups, list.id).length;
  return eventsForList(list, data.task_items, data.focus_items).length + ofList(data.countdowns, list.id).length;
}

function normalContentFor(list: TaskList, data: SyncData, now: number): NormalListContent {
  const events = eventsForList(list, data.task_items, data.focus_items);
  const countdowns = ofList(data.countdowns, list.id)
    .map((countdown) => ({ countdown, at: timestamp(countdown.target_at) }))
    .sort((a, b) => a.at - b.at)
    .map((entry) => entry.countdown);
  const waterGoal = ofList(data.water_goals, list.id)[0] ?? null;
  const weightGoal = ofList(data.weight_goals, list.id)[0] ?? null;
  const waterRecords = waterGoal
    ? data.water_records.filter((record) => record?.water_goal_id === waterGoal.id && !isGone(record))
    : [];
  const weightRecords = weightGoal
    ? data.weight_records.filter((record) => record?.weight_goal_id === weightGoal.id && !isGone(record))
    : [];
  const eventIds = new Set(events.map((event) => event.id));
  const recentRecordCount = data.event_records.filter(
    (record) =>
      record &&
      eventIds.has(record.event_id as string) &&
      isActiveEventRecord(record) &&
      now - timestamp(record.start_timestamp) <= RECENT_RECORD_WINDOW_MS,
  ).length;
  return { events, countdowns, waterGoal, waterRecords, weightGoal, weightRecords, recentRecordCount };
}

/**
 * Everything the Tasks page shows, from the document: the three sidebar sections with their
 * counts, and the selected list (the store's choice when it is still active, else the first
 * active list) with what its content area needs.
 */
export function createTasksPageModel(data: SyncData, selectedTaskListId: string | null, now: number): TasksPageModel {
  const active = selectableTaskLists(data);
  const sections = SECTION_ORDER.map((kind) => ({
    kind,
    title: taskListTypeOption(kind).title,
    entries: active
      .filter((list) => taskListKind(list) === kind)
      .map((list) => ({
        id: list.id,
        name: typeof list.name === "string" && list.name.trim() !== "" ? list.name : "未命名清单",
        iconKey: taskListIconKey(list),
        kind,
        count: countFor(list, kind, data),
        list,
      })),
  }));
  const selectedId = resolveSelectedListId(selectedTaskListId, data);
  const selectedList = active.find((list) => list.id === selectedId) ?? null;
  const selectedKind = selectedList ? taskListKind(selectedList) : null;
  return {
    sections,
    hasLists: active.length > 0,
    selectedList,
    selectedKind,
    normalContent: selectedList && selectedKind === "NORMAL" ? normalContentFor(selectedList, data, now) : null,
  };
}

/** The width while dragging the resizer: where the drag started plus the pointer's travel. */
export function sidebarWidthAfterDrag(startWidth: number, startX: number, pointerX: number): number {
  return clampSidebarWidth(startWidth + (pointerX - startX));
}
