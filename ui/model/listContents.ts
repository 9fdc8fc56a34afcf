import { timestamp } from "./time";
import type { EventRecord, FocusItem, FocusSession, TaskItem, TaskList, Todo } from "./entities";
import {
  isActiveEventRecord,
  isActiveFocusSession,
  isEventTaskItem,
  isGone,
  isTopLevelTodo,
  upperText,
} from "./status";

const nameCollator = new Intl.Collator("zh-CN");

/** Anything with a position and a name: records, and the property definitions inside events. */
interface Sortable {
  sort_order?: unknown;
  sortOrder?: unknown;
  name?: unknown;
}

function orderNumber(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

/** `sort_order`, else the other clients' spelling `sortOrder`; undefined when neither is usable. */
export function sortOrderOf(record: Sortable | null | undefined): number | undefined {
  if (!record) return undefined;
  return orderNumber(record.sort_order) ?? orderNumber(record.sortOrder);
}

/** Chinese collation of two names; a missing name sorts as "". */
export function compareNames(a: unknown, b: unknown): number {
  return nameCollator.compare(typeof a === "string" ? a : "", typeof b === "string" ? b : "");
}

/** Sorted copy: ascending sort order (missing is 0), ties by name in Chinese collation. */
export function listSort<T extends Sortable>(records: readonly T[]): T[] {
  const keyed = records.map((record) => ({ record, order: sortOrderOf(record) ?? 0 }));
  keyed.sort((a, b) => a.order - b.order || compareNames(a.record.name, b.record.name));
  return keyed.map((entry) => entry.record);
}

/** The list kind, upper-cased; "NORMAL" when the list names none. */
export function taskListType(list: Partial<TaskList> | null | undefined): string {
  return upperText(list?.type) || "NORMAL";
}

/**
 * The events shown in a normal list: an event belongs when its own `task_list_id` is the list and
 * an active, visible event task item of the same list places it. The task item's position wins
 * over the event's own. Gone events stay out even when a stale task item still places them.
 */
export function eventsForList(
  list: Partial<TaskList> | null | undefined,
  taskItems: readonly TaskItem[],
  events: readonly FocusItem[],
): FocusItem[] {
  if (!list || list.id === undefined) return [];
  const listId = list.id;

  const candidates = new Map<unknown, FocusItem>();
  for (const event of events) {
    if (event && event.task_list_id === listId && !isGone(event)) candidates.set(event.id, event);
  }

  const placed: { event: FocusItem; order: number }[] = [];
  const seen = new Set<unknown>();
  const listItems = taskItems.filter((item) => item?.task_list_id === listId && isEventTaskItem(item));
  for (const item of listSort(listItems)) {
    const event = candidates.get(item.entity_id);
    if (!event || seen.has(event.id)) continue;
    seen.add(event.id);
    placed.push({ event, order: sortOrderOf(item) ?? sortOrderOf(event) ?? 0 });
  }
  placed.sort((a, b) => a.order - b.order || compareNames(a.event.name, b.event.name));
  return placed.map((entry) => entry.event);
}

/** The list's active top-level todos in list order. */
export function todosForList(list: Partial<TaskList> | null | undefined, todos: readonly Todo[]): Todo[] {
  if (!list || list.id === undefined) return [];
  return listSort(todos.filter((todo) => todo?.task_list_id === list.id && isTopLevelTodo(todo)));
}

function newestFirst<T>(records: T[], timeOf: (record: T) => number): T[] {
  const keyed = records.map((record) => ({ record, time: timeOf(record) }));
  keyed.sort((a, b) => b.time - a.time);
  return keyed.map((entry) => entry.record);
}

/** The event's active records, latest start first. */
export function eventRecordsForEvent(
  eventId: string | null | undefined,
  records: readonly EventRecord[],
): EventRecord[] {
  if (!eventId) return [];
  return newestFirst(
    records.filter((record) => record?.event_id === eventId && isActiveEventRecord(record)),
    (record) => timestamp(record.start_timestamp),
  );
}

/** The event's active focus sessions (status "normal", positive duration), latest start first. */
export function sessionsForEvent(
  eventId: string | null | undefined,
  sessions: readonly FocusSession[],
): FocusSession[] {
  if (!eventId) return [];
  return newestFirst(
    sessions.filter((session) => session?.focus_item_id === eventId && isActiveFocusSession(session)),
    (session) => timestamp(session.start_time),
  );
}
