import type {
  EntityRecord,
  FocusItem,
  Plan,
  PlanGroup,
  SyncData,
  TaskList,
  Todo,
  WaterGoal,
  WeightGoal,
} from "../model/entities";
import { isGone, statusOf } from "../model/status";
import { timestamp } from "../model/time";
import { normalizeTodoDate } from "../schedule/todoDates";
import { PLAN_ICON_KEY } from "../kit/iconKeys";
import { normalizeSearchText, searchDate, searchDuration, valueText } from "./searchText";

// The global search: one flat index over the ten searchable kinds, built once per document
// version and newest first, so that a query is a single pass with no sorting at all.

/** What opening a search result needs: the page it lives on and, when it has one, its list. */
export interface SearchTarget {
  route: "tasks" | "view";
  taskListId?: string | null;
}

/** One entry of the index; its route and list are what opening it needs. */
export interface SearchItem extends SearchTarget {
  key: string;
  taskListId: string | null;
  title: string;
  subtitle: string;
  typeLabel: string;
  icon: string;
  /** Normalised title, subtitle, type label and the kind's own keywords. */
  keywords: string;
  /** Milliseconds; 0 when the record carries no time. */
  updatedAt: number;
}

/** Most results a query shows. */
export const resultLimit = 30;
/** Items an empty query shows: the most recent ones. */
export const recentLimit = 12;

const EVENT_ICON = "mdi:calendar-check-outline";

/** Archived and trashed records, and tombstones, never appear in results. */
function isSearchable(record: EntityRecord | null | undefined): boolean {
  return !!record && !isGone(record) && statusOf(record) !== "archived";
}

/** Lookup by id over the records still present; a gone parent lends neither name nor list. */
function byId<T extends EntityRecord>(records: readonly T[] | undefined): Map<string, T> {
  const map = new Map<string, T>();
  for (const record of records ?? []) {
    if (record && !isGone(record)) map.set(record.id, record);
  }
  return map;
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function joinSubtitle(parts: readonly string[]): string {
  return parts.filter((part) => part !== "").join(" · ");
}

function amountText(amount: unknown, unit: string): string {
  const value = valueText(amount);
  return value === "" ? "" : `${value}${unit}`;
}

interface ItemParts {
  key: string;
  route: "tasks" | "view";
  taskListId: string | null | undefined;
  title: string;
  subtitle: readonly string[];
  typeLabel: string;
  icon: string;
  extra: readonly unknown[];
  record: EntityRecord;
  /** The kind's own time, read when the record has neither update nor creation time. */
  ownTime?: unknown;
}

function makeItem(parts: ItemParts): SearchItem {
  const subtitle = joinSubtitle(parts.subtitle);
  const keywordParts = [parts.title, subtitle, parts.typeLabel, ...parts.extra.map(valueText)];
  const { record } = parts;
  return {
    key: parts.key,
    route: parts.route,
    taskListId: parts.taskListId || null,
    title: parts.title,
    subtitle,
    typeLabel: parts.typeLabel,
    icon: parts.icon,
    keywords: normalizeSearchText(keywordParts.filter((part) => part !== "").join(" ")),
    updatedAt: timestamp(record.updated_at) || timestamp(record.created_at) || timestamp(parts.ownTime),
  };
}

/** Builds the index of a document: every searchable record of the ten kinds, newest first. */
export function createSearchIndex(data: Partial<SyncData>): SearchItem[] {
  const lists = byId<TaskList>(data.task_lists);
  const events = byId<FocusItem>(data.focus_items);
  const todos = byId<Todo>(data.todos);
  const plans = byId<Plan>(data.plans);
  const planGroups = byId<PlanGroup>(data.plan_groups);
  const waterGoals = byId<WaterGoal>(data.water_goals);
  const weightGoals = byId<WeightGoal>(data.weight_goals);

  const listOf = (id: unknown) => (typeof id === "string" ? lists.get(id) : undefined);
  const listIdOf = (id: unknown) => listOf(id)?.id ?? null;
  const listName = (id: unknown) => text(listOf(id)?.name);
  const planListId = (plan: Plan | undefined) =>
    listIdOf(plan?.plan_group_id ? planGroups.get(plan.plan_group_id)?.task_list_id : undefined);
  const eventIcon = (event: FocusItem | undefined) => text(event?.icon) || EVENT_ICON;

  const items: SearchItem[] = [];
  const each = <T extends EntityRecord>(records: readonly T[] | undefined, build: (record: T) => SearchItem) => {
    for (const record of records ?? []) if (isSearchable(record)) items.push(build(record));
  };

  each(data.focus_items, (event) =>
    makeItem({
      key: `event-${event.id}`,
      route: "tasks",
      taskListId: listIdOf(event.task_list_id),
      title: text(event.name),
      subtitle: [listName(event.task_list_id), text(event.tags)],
      typeLabel: "事件",
      icon: eventIcon(event),
      extra: [event.extra_info, event.dynamic_properties],
      record: event,
    }),
  );

  each(data.todos, (todo) =>
    makeItem({
      key: `todo-${todo.id}`,
      route: "tasks",
      taskListId: listIdOf(todo.task_list_id),
      title: text(todo.name),
      subtitle: [listName(todo.task_list_id), text(todo.note) || text(todo.description)],
      typeLabel: "待办",
      icon: "mdi:checkbox-outline",
      // Todo dates come in three spellings; the todo reader turns each into the same day.
      extra: [todo.extra_info, normalizeTodoDate(todo.due_date)],
      record: todo,
    }),
  );

  each(data.plans, (plan) => {
    const group = plan.plan_group_id ? planGroups.get(plan.plan_group_id) : undefined;
    return makeItem({
      key: `plan-${plan.id}`,
      route: "tasks",
      taskListId: planListId(plan),
      title: text(plan.name),
      subtitle: [text(group?.name), listName(group?.task_list_id), text(plan.unit)],
      typeLabel: "计划",
      icon: PLAN_ICON_KEY,
      extra: [plan.extra_info, plan.linked_entity_name, plan.linked_property_name],
      record: plan,
    });
  });

  each(data.countdowns, (countdown) =>
    makeItem({
      key: `countdown-${countdown.id}`,
      route: "tasks",
      taskListId: listIdOf(countdown.task_list_id),
      title: text(countdown.title),
      subtitle: [searchDate(countdown.target_at), listName(countdown.task_list_id)],
      typeLabel: "倒数日",
      icon: "mdi:calendar-clock-outline",
      extra: [countdown.repeat_type, countdown.display_unit],
      record: countdown,
    }),
  );

  each(data.event_records, (record) => {
    const event = record.event_id ? events.get(record.event_id) : undefined;
    return makeItem({
      key: `event-record-${record.id}`,
      route: "view",
      taskListId: listIdOf(event?.task_list_id),
      title: text(event?.name) || "事件记录",
      subtitle: [searchDate(record.start_timestamp), "事件记录"],
      typeLabel: "事件记录",
      icon: eventIcon(event),
      extra: [record.property_values],
      record,
      ownTime: record.start_timestamp,
    });
  });

  each(data.plan_completion_records, (record) => {
    const plan = record.plan_id ? plans.get(record.plan_id) : undefined;
    return makeItem({
      key: `plan-record-${record.id}`,
      route: "view",
      taskListId: planListId(plan),
      title: text(plan?.name) || "计划记录",
      subtitle: [searchDate(record.date), amountText(record.completed_amount, text(plan?.unit)), text(record.note)],
      typeLabel: "计划记录",
      icon: PLAN_ICON_KEY,
      extra: [record.record_type, record.target_amount],
      record,
    });
  });

  each(data.focus_sessions, (session) => {
    const entityType = text(session.entity_type).toLowerCase();
    const entityId = typeof session.entity_id === "string" ? session.entity_id : undefined;
    const event =
      (session.focus_item_id ? events.get(session.focus_item_id) : undefined) ??
      (entityId && entityType !== "todo" && entityType !== "plan" ? events.get(entityId) : undefined);
    const todo = entityId && entityType === "todo" ? todos.get(entityId) : undefined;
    const plan = entityId && entityType === "plan" ? plans.get(entityId) : undefined;
    return makeItem({
      key: `focus-record-${session.id}`,
      route: "view",
      taskListId: listIdOf(event?.task_list_id) ?? listIdOf(todo?.task_list_id) ?? planListId(plan),
      title:
        text(session.focus_item_name) || text(event?.name) || text(todo?.name) || text(plan?.name) || "专注记录",
      subtitle: [searchDate(session.start_time), searchDuration(session.duration)],
      typeLabel: "专注记录",
      icon: text(event?.icon) || "mdi:timer-outline",
      extra: [session.notes, session.reflection, session.mood],
      record: session,
    });
  });

  each(data.todo_execution_records, (record) => {
    const todo = record.todo_id ? todos.get(record.todo_id) : undefined;
    return makeItem({
      key: `todo-record-${record.id}`,
      route: "view",
      taskListId: listIdOf(todo?.task_list_id),
      title: text(todo?.name) || "待办记录",
      subtitle: [searchDate(record.scheduled_at) || searchDate(record.completed_at), text(record.execution_status)],
      typeLabel: "待办记录",
      icon: "mdi:checkbox-marked-outline",
      extra: [record.sub_todo_snapshot],
      record,
    });
  });

  each(data.water_records, (record) => {
    const goal = record.water_goal_id ? waterGoals.get(record.water_goal_id) : undefined;
    return makeItem({
      key: `water-record-${record.id}`,
      route: "tasks",
      taskListId: listIdOf(goal?.task_list_id),
      title: text(goal?.card_title) || "喝水记录",
      subtitle: [searchDate(record.record_time), amountText(record.amount, "ml")],
      typeLabel: "喝水记录",
      icon: "mdi:cup-water",
      extra: [record.amount],
      record,
      ownTime: record.record_time,
    });
  });

  each(data.weight_records, (record) => {
    const goal = record.weight_goal_id ? weightGoals.get(record.weight_goal_id) : undefined;
    return makeItem({
      key: `weight-record-${record.id}`,
      route: "tasks",
      taskListId: listIdOf(goal?.task_list_id),
      title: text(goal?.card_title) || "体重记录",
      subtitle: [searchDate(record.record_time), amountText(record.weight, "kg")],
      typeLabel: "体重记录",
      icon: "mdi:scale-bathroom",
      extra: [record.weight],
      record,
      ownTime: record.record_time,
    });
  });

  // Array sort is stable, so records of the same moment keep the order above.
  return items.sort((a, b) => b.updatedAt - a.updatedAt);
}

/**
 * The results of a query: an empty query lists the most recent items; otherwise an item whose
 * keywords equal the query comes first, then those starting with it, then those containing it,
 * newest first within each, at most `resultLimit` in all. The index is newest first already, so
 * one pass that fills three buckets in index order gives that ranking without sorting the matches.
 */
export function searchIndex(index: readonly SearchItem[], query: string): SearchItem[] {
  const needle = normalizeSearchText(query);
  if (needle === "") return index.slice(0, recentLimit);
  const exact: SearchItem[] = [];
  const prefix: SearchItem[] = [];
  const contains: SearchItem[] = [];
  for (const item of index) {
    const at = item.keywords.indexOf(needle);
    if (at < 0) continue;
    if (at === 0 && item.keywords.length === needle.length) {
      exact.push(item);
      if (exact.length === resultLimit) break;
    } else if (at === 0) {
      if (prefix.length < resultLimit) prefix.push(item);
    } else if (contains.length < resultLimit) {
      contains.push(item);
    }
  }
  return [...exact, ...prefix, ...contains].slice(0, resultLimit);
}

