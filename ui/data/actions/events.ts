import { timestamp } from "../../model/time";
import type { AppState } from "../appState";
import type { EventRecord, FocusItem, TaskItem } from "../../model/entities";
import { sortOrderOf } from "../../model/listContents";
import { eventProperties, type PropertyDefinition } from "../../model/properties";
import { isEventTaskItem, isGone, upperText } from "../../model/status";
import { formFlag, formNumber, formText, formTexts, hasField, formPositiveNumber, type FormInput } from "./forms";
import { closeModalState, openRecordModalView } from "./navigation";
import {
  REORDER_SAVED_LOCALLY_MESSAGE,
  changed,
  findById,
  touched,
  type ActionContext,
  type ActionOutcome,
} from "./effect";

export const EVENT_RECORD_MISSING_MESSAGE = "事件记录不存在";
export const DEFAULT_EVENT_NAME = "新事件";
export const DEFAULT_EVENT_ICON = "📝";
/**
 * The default theme's light primary colour; a new event without a colour takes it, so that a
 * fresh card reads as an accent rather than as the app's own controls.
 */
export const DEFAULT_EVENT_COLOR = "#5c91f5";

/**
 * Where an event is placed after a save. Its live placements are its active, visible "EVENT_ITEM"
 * task items. Without a list every placement goes to the trash; without a placement a new one is
 * made in the event's list; otherwise the first placement follows the event (list and position)
 * and any further one goes to the trash, so an event never shows twice.
 */
export function eventRelationUpdates(
  taskItems: readonly TaskItem[],
  event: FocusItem,
  now: number,
  newId: () => string,
): TaskItem[] {
  const placements = taskItems.filter((item) => isEventTaskItem(item) && item.entity_id === event.id);
  const listId = event.task_list_id || null;
  const deleted = (item: TaskItem) => touched(item, { status: "deleted" }, now);
  if (listId === null) return placements.map(deleted);
  if (placements.length === 0) {
    return [
      {
        id: newId(),
        task_list_id: listId,
        type: "EVENT_ITEM",
        entity_id: event.id,
        sort_order: sortOrderOf(event) ?? 0,
        is_visible: true,
        is_expanded: true,
        status: "active",
        created_at: now,
        updated_at: now,
      },
    ];
  }
  const [first, ...others] = placements;
  const moved = touched(
    first,
    { task_list_id: listId, sort_order: sortOrderOf(event) ?? sortOrderOf(first), status: "active" },
    now,
  );
  return [moved, ...others.map(deleted)];
}

function storedOr<T>(form: FormInput, name: string, stored: T | undefined, fallback: T): T | string {
  const text = formText(form, name).trim();
  if (text !== "") return text;
  return stored ?? fallback;
}

/** A whole field that may rightly be 0 (no reward); only an empty or unreadable one falls back. */
function storedNumberOr(form: FormInput, name: string, stored: unknown, fallback: number): number {
  const value = formNumber(form, name);
  if (value !== null && value >= 0) return value;
  return typeof stored === "number" && Number.isFinite(stored) ? stored : fallback;
}

function stripEmojiPrefix(icon: string): string {
  return icon.startsWith("emoji:") ? icon.slice("emoji:".length) : icon;
}

/**
 * The event dialog: a new or edited event with its placement. Empty fields take the defaults;
 * the timer mode and the seldom-edited focus fields fall back to the stored event first.
 */
export function saveEvent(ctx: ActionContext, form: FormInput, properties: readonly PropertyDefinition[]): ActionOutcome {
  const { data, now } = ctx;
  const eventId = formText(form, "event_id");
  const stored = eventId === "" ? undefined : findById(data.focus_items, eventId);
  if (eventId !== "" && !stored) return null;

  // An absent field means "the list being viewed"; an empty choice means "no list".
  const listId = hasField(form, "task_list_id") ? formText(form, "task_list_id") || null : ctx.ui.selectedTaskListId;
  const targetDuration = formPositiveNumber(form, "target_duration") ?? 25;
  const base: FocusItem = stored ?? {
    id: ctx.newId(),
    status: "normal",
    sort_order: data.focus_items.length,
    extra_info: "{}",
    created_at: now,
  };
  const event: FocusItem = {
    ...base,
    task_list_id: listId,
    name: formText(form, "name").trim() || DEFAULT_EVENT_NAME,
    icon: stripEmojiPrefix(formText(form, "icon").trim()) || DEFAULT_EVENT_ICON,
    color: formText(form, "color").trim() || DEFAULT_EVENT_COLOR,
    enable_focus: formFlag(form, "enable_focus"),
    is_quick_record: formFlag(form, "is_quick_record"),
    focus_item_mode: storedOr(form, "timer_mode", stored?.focus_item_mode, "timer"),
    target_duration: targetDuration,
    rest_duration: formPositiveNumber(form, "rest_duration") ?? 5,
    quick_checkin_duration: targetDuration,
    is_quick_checkin: stored?.is_quick_checkin ?? false,
    action_mode: formText(form, "action_mode").trim() || "record",
    view_type: formText(form, "view_type").trim() || "monthly",
    tags: formText(form, "tags"),
    dynamic_properties: JSON.stringify(properties),
    mode: stored?.mode ?? "番茄钟",
    repeatType: stored?.repeatType ?? "无限",
    focus_mode: storedOr(form, "focus_mode", stored?.focus_mode, "relaxed"),
    whitelist_apps: storedOr(form, "whitelist_apps", stored?.whitelist_apps, ""),
    reward_type: storedOr(form, "reward_type", stored?.reward_type, "fixed"),
    reward_points: storedNumberOr(form, "reward_points", stored?.reward_points, 10),
    reward_time_interval: storedNumberOr(form, "reward_time_interval", stored?.reward_time_interval, 25),
    updated_at: now,
  };
  const items = eventRelationUpdates(data.task_items, event, now, ctx.newId);
  return {
    changes: [changed("focus_items", [event]), changed("task_items", items)],
    success: stored ? "事件已更新" : "事件已创建",
    busy: true,
    view: (state: AppState) => {
      const closed = closeModalState(state);
      const selectedTaskListId = event.task_list_id ?? closed.ui.selectedTaskListId;
      return { ...closed, ui: { ...closed.ui, selectedTaskListId, selectedEventId: event.id } };
    },
  };
}

/** An event changed in place (a card menu, a drag into another list). */
export function updateFocusItem(ctx: ActionContext, given: FocusItem): ActionOutcome {
  const stored = findById(ctx.data.focus_items, given?.id);
  if (!stored) return null;
  const event = touched(stored, given, ctx.now);
  const items = eventRelationUpdates(ctx.data.task_items, event, ctx.now, ctx.newId);
  return {
    changes: [changed("focus_items", [event]), changed("task_items", items)],
    success: "事件已更新",
  };
}

export function deleteFocusItem(ctx: ActionContext, given: Pick<FocusItem, "id">): ActionOutcome {
  const stored = findById(ctx.data.focus_items, given?.id);
  if (!stored || isGone(stored)) return null;
  const deleted = { status: "deleted" };
  const event = touched(stored, deleted, ctx.now);
  const items = ctx.data.task_items
    .filter((item) => item?.entity_id === stored.id && !isGone(item))
    .map((item) => touched(item, deleted, ctx.now));
  return {
    changes: [changed("focus_items", [event]), changed("task_items", items)],
    success: "事件已删除",
  };
}

/** The list's events in the dragged order; their placements in the list follow. */
export function reorderEvents(ctx: ActionContext, listId: string, eventIds: readonly string[]): ActionOutcome {
  const positions = new Map(eventIds.map((id, position) => [id, position]));
  const events = ctx.data.focus_items
    .filter((event) => event?.task_list_id === listId && positions.has(event.id))
    .map((event) => touched(event, { sort_order: positions.get(event.id) }, ctx.now));
  if (events.length === 0) return null;
  const moved = new Set(events.map((event) => event.id));
  const items = ctx.data.task_items
    .filter(
      (item) =>
        item?.task_list_id === listId &&
        upperText(item.type) === "EVENT_ITEM" &&
        moved.has(item.entity_id as string) &&
        !isGone(item),
    )
    .map((item) => touched(item, { sort_order: positions.get(item.entity_id as string) }, ctx.now));
  return {
    changes: items.length > 0 ? [changed("focus_items", events), changed("task_items", items)] : [changed("focus_items", events)],
    failurePrefix: REORDER_SAVED_LOCALLY_MESSAGE,
  };
}

/**
 * The record form's values by property id, encoded per property type. Fields are named "prop_"
 * plus the property id; choice types may add a free text in "prop_<id>_custom".
 */
export function collectPropertyValues(form: FormInput, properties: readonly PropertyDefinition[]): Record<string, string> {
  const values: Record<string, string> = {};
  for (const property of properties) {
    const field = `prop_${property.id}`;
    const custom = formText(form, `${field}_custom`).trim();
    const type = upperText(property.type);
    if (type === "MULTIPLE_CHOICE" || type === "MULTIPLE") {
      const chosen = formTexts(form, field).filter((value) => value.trim() !== "");
      if (custom !== "") chosen.push(custom);
      if (chosen.length > 0) values[property.id] = chosen.join(",");
    } else if (type === "SWITCH") {
      values[property.id] = formText(form, field) === "on" ? "true" : "false";
    } else if (type === "IMAGE") {
      const lines = formText(form, field)
        .split(/\r?\n/)
        .map((line) => line.trim())
        .filter((line) => line !== "");
      values[property.id] = JSON.stringify(lines);
    } else {
      const value = formText(form, field).trim() || custom;
      if (value !== "") values[property.id] = value;
    }
  }
  return values;
}

/** The record dialog: a new record of the event, or the edited one. */
export function saveRecord(ctx: ActionContext, form: FormInput): ActionOutcome {
  const event = findById(ctx.data.focus_items, formText(form, "event_id"));
  if (!event) return null;
  const recordId = formText(form, "record_id");
  let stored: EventRecord | undefined;
  if (recordId !== "") {
    stored = ctx.data.event_records.find((record) => record?.id === recordId && record.event_id === event.id);
    if (!stored) return { refusal: EVENT_RECORD_MISSING_MESSAGE };
  }
  const start = timestamp(formText(form, "start_timestamp"));
  const end = formFlag(form, "has_end") ? timestamp(formText(form, "end_timestamp")) : start;
  const base: EventRecord = stored ?? { id: ctx.newId(), event_id: event.id, status: "active", created_at: ctx.now };
  const record: EventRecord = {
    ...base,
    start_timestamp: start,
    end_timestamp: end,
    property_values: JSON.stringify(collectPropertyValues(form, eventProperties(event))),
    updated_at: ctx.now,
  };
  return {
    changes: [changed("event_records", [record])],
    success: stored ? "事件记录已更新" : "事件记录已保存",
    busy: true,
    view: closeModalState,
  };
}

export function deleteEventRecord(ctx: ActionContext, given: Pick<EventRecord, "id">): ActionOutcome {
  const stored = findById(ctx.data.event_records, given?.id);
  if (!stored || isGone(stored)) return null;
  const record = touched(stored, { status: "deleted" }, ctx.now);
  return {
    changes: [changed("event_records", [record])],
    success: "事件记录已删除",
    busy: true,
  };
}

/** One tap on a quick-record event saves a record of its default values; others open the form. */
export function quickRecord(ctx: ActionContext, eventId: string): ActionOutcome {
  const event = findById(ctx.data.focus_items, eventId);
  if (!event) return null;
  if (event.is_quick_record !== true) {
    return { changes: [], view: (state) => ({ ...state, ui: openRecordModalView(state.ui, event.id) }) };
  }
  const values: Record<string, string> = {};
  for (const property of eventProperties(event)) {
    const value = typeof property.defaultValue === "string" ? property.defaultValue : "";
    if (value !== "") values[property.id] = value;
  }
  const record: EventRecord = {
    id: ctx.newId(),
    event_id: event.id,
    start_timestamp: ctx.now,
    end_timestamp: null,
    property_values: JSON.stringify(values),
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
  return {
    changes: [changed("event_records", [record])],
    success: "快速记录成功",
    busy: true,
  };
}
