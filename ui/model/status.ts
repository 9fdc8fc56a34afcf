import type { EntityRecord, EventRecord, FocusItem, FocusSession, TaskItem, Todo } from "./entities";

// Status texts come from several clients in several spellings, so every test lower-cases them,
// and a missing or blank status reads as the collection's active value.

type MaybeRecord = Partial<EntityRecord> | null | undefined;

/** The record's status, trimmed and lower-cased, or `fallback` when it has none. */
export function statusOf(record: MaybeRecord, fallback = "active"): string {
  const status = record?.status;
  if (typeof status !== "string") return fallback;
  const trimmed = status.trim();
  return trimmed === "" ? fallback : trimmed.toLowerCase();
}

/**
 * A record in the trash ("deleted") or a tombstone ("permanently_deleted") is gone: it is shown,
 * counted and cascaded nowhere, and restores leave tombstones alone. Filtering only on "deleted"
 * would bring tombstones back to screens, so every "not deleted" check goes through here.
 * A missing record is gone too, so a lookup by id can be tested in one call.
 */
export function isGone(record: MaybeRecord): boolean {
  if (!record) return true;
  const status = statusOf(record);
  return status === "deleted" || status === "permanently_deleted";
}

/** In the trash and still restorable; tombstones are not. */
export function isTrashed(record: MaybeRecord): boolean {
  return !!record && statusOf(record) === "deleted";
}

export function isActiveTaskItem(item: Partial<TaskItem> | null | undefined): boolean {
  return !!item && statusOf(item) === "active" && item.is_visible !== false;
}

export function isEventTaskItem(item: Partial<TaskItem> | null | undefined): boolean {
  return isActiveTaskItem(item) && upperText(item?.type) === "EVENT_ITEM";
}

export function isActiveEvent(event: Partial<FocusItem> | null | undefined): boolean {
  return !!event && statusOf(event, "normal") === "normal";
}

/** Events whose records still count in statistics; here a missing status does not count. */
export function isRecordVisibleEvent(event: Partial<FocusItem> | null | undefined): boolean {
  if (!event) return false;
  const status = statusOf(event, "");
  return status === "normal" || status === "archived";
}

export function isActiveEventRecord(record: Partial<EventRecord> | null | undefined): boolean {
  return !!record && statusOf(record) === "active";
}

export function isActiveFocusSession(session: Partial<FocusSession> | null | undefined): boolean {
  return !!session && statusOf(session, "normal") === "normal" && Number(session.duration) > 0;
}

export function isActiveTodo(todo: Partial<Todo> | null | undefined): boolean {
  return !!todo && statusOf(todo) === "active";
}

export function isTopLevelTodo(todo: Partial<Todo> | null | undefined): boolean {
  return isActiveTodo(todo) && !todo?.parent_id;
}

/** Type and kind texts are compared upper-cased; anything that is not text reads as "". */
export function upperText(value: unknown): string {
  return typeof value === "string" ? value.trim().toUpperCase() : "";
}
