import { timestamp } from "../../model/time";
import type { EntityRecord, SyncData, TaskList } from "../../model/entities";
import { taskListType } from "../../model/listContents";
import { isGone, isTrashed, upperText } from "../../model/status";
import { RESTORED_MESSAGE } from "./archive";
import {
  LIFECYCLE_NAMES,
  StatusPatchBuilder,
  lifecycleCollection,
  lifecyclePatchPlan,
  lifecyclePatchSize,
  type LifecycleName,
} from "./lifecycle";
import { findById, type ActionContext, type ActionOutcome } from "./effect";

// The trash ("最近删除"): records with the status "deleted" stay restorable for 30 days, then
// become tombstones ("permanently_deleted") that travel to the service and are shown nowhere.
// Records deleted together share one `updated_at`, which is how a list finds what went with it.

/** How long a deleted record stays in the trash: 30 days (720 hours). */
export const TRASH_RETENTION_MS = 2_592_000_000;

export const PERMANENTLY_DELETED_MESSAGE = "项目已永久删除";
export const TRASH_EMPTIED_MESSAGE = "最近删除已清空";
export const TRASH_CLEANED_MESSAGE = "已自动清理超过30天的项目";

const TOMBSTONE = "permanently_deleted";

/** A record in the trash, by id; live records and tombstones are not. */
function inTrash<T extends EntityRecord>(records: readonly T[], id: unknown): T | undefined {
  const stored = findById(records, id);
  return isTrashed(stored) ? stored : undefined;
}

/** Anything but a tombstone: a tombstone never comes back, whatever rule names it. */
function notTombstone(record: EntityRecord | null | undefined): boolean {
  return !!record && (!isGone(record) || isTrashed(record));
}

function ownedBy<T extends EntityRecord>(records: readonly T[], field: string, ids: ReadonlySet<unknown>): T[] {
  return records.filter((record) => record && ids.has(record[field]));
}

const idsOf = (records: readonly EntityRecord[]) => new Set<unknown>(records.map((record) => record.id));

/** The water and weight cards: their own list, their records' list and the field naming the card. */
const CARD_KINDS = {
  water_goal: { cards: "waterGoals", records: "waterRecords", owner: "water_goal_id" },
  weight_goal: { cards: "weightGoals", records: "weightRecords", owner: "weight_goal_id" },
} as const satisfies Record<string, { cards: LifecycleName; records: LifecycleName; owner: string }>;

type CardKind = keyof typeof CARD_KINDS;

function isCardKind(kind: string): kind is CardKind {
  return Object.hasOwn(CARD_KINDS, kind);
}

/** A card or event is placed by the task items whose `entity_id` names it. */
function placementsOf(data: SyncData, entityId: string, type?: string): EntityRecord[] {
  return data.task_items.filter(
    (item) => item?.entity_id === entityId && (type === undefined || upperText(item.type) === type),
  );
}

/**
 * Brings a deleted list back with what was deleted together with it. The list's todos are not
 * part of this: they stay in the trash as rows of their own.
 */
function restoreList(patch: StatusPatchBuilder, data: SyncData, list: TaskList): void {
  const deletedAt = timestamp(list.updated_at);
  const deletedWithList = (record: EntityRecord | null | undefined) =>
    isTrashed(record) && timestamp(record?.updated_at) === deletedAt;
  const own = new Set<unknown>([list.id]);
  const kind = taskListType(list);

  patch.set("taskLists", [list], "active");
  // A normal list lets go of its placements when it is deleted here, so only those that were
  // deleted with it (by another client) belong to it again.
  const items = ownedBy(data.task_items, "task_list_id", own);
  patch.set("taskItems", items.filter(kind === "TODO" || kind === "GOAL" ? isTrashed : deletedWithList), "active");
  if (kind === "GOAL") {
    patch.set("goals", ownedBy(data.goals, "task_list_id", own).filter(isTrashed), "active");
    const groups = ownedBy(data.plan_groups, "task_list_id", own).filter(isTrashed);
    patch.set("planGroups", groups, "active");
    patch.set("plans", ownedBy(data.plans, "plan_group_id", idsOf(groups)).filter(isTrashed), "active");
  }
  patch.set("focusItems", ownedBy(data.focus_items, "task_list_id", own).filter(deletedWithList), "normal");
  for (const card of Object.values(CARD_KINDS)) {
    const cards = ownedBy(lifecycleCollection(data, card.cards), "task_list_id", own).filter(deletedWithList);
    patch.set(card.cards, cards, "active");
    patch.set(card.records, ownedBy(lifecycleCollection(data, card.records), card.owner, idsOf(cards)).filter(isTrashed), "active");
  }
}

/**
 * Restores one trash row (kinds "task_list", "todo", "event", "water_goal", "weight_goal").
 * `withList` restores a todo's deleted list together with the todo. Only records still in the
 * trash are acted on; a row whose record is gone for good or already back does nothing.
 */
export function restoreDeletedItem(ctx: ActionContext, id: string, kind: string, withList = false): ActionOutcome {
  const { data } = ctx;
  const patch = new StatusPatchBuilder(ctx.now);

  if (kind === "task_list") {
    const list = inTrash(data.task_lists, id);
    if (!list) return null;
    restoreList(patch, data, list);
  } else if (kind === "todo") {
    const todo = inTrash(data.todos, id);
    if (!todo) return null;
    const subTodos = data.todos.filter((candidate) => candidate?.parent_id === todo.id && isTrashed(candidate));
    patch.set("todos", [todo, ...subTodos], "active");
    patch.set("todoExecutionRecords", ownedBy(data.todo_execution_records, "todo_id", new Set([todo.id])).filter(isTrashed), "active");
    const list = withList ? inTrash(data.task_lists, todo.task_list_id) : undefined;
    if (list) restoreList(patch, data, list);
  } else if (kind === "event") {
    const event = inTrash(data.focus_items, id);
    if (!event) return null;
    patch.set("focusItems", [event], "normal");
    patch.set("taskItems", placementsOf(data, event.id, "EVENT_ITEM").filter(notTombstone), "active");
  } else if (isCardKind(kind)) {
    const names = CARD_KINDS[kind];
    const card = inTrash(lifecycleCollection(data, names.cards), id);
    if (!card) return null;
    patch.set(names.cards, [card], "active");
    const records = ownedBy(lifecycleCollection(data, names.records), names.owner, new Set([card.id]));
    patch.set(names.records, records.filter(isTrashed), "active");
    patch.set("taskItems", placementsOf(data, card.id).filter(notTombstone), "active");
  } else {
    return null;
  }
  return lifecyclePatchPlan(patch.build(), RESTORED_MESSAGE);
}

/**
 * Turns one trash row into tombstones together with everything that hangs under it. Only a
 * record still in the trash can be cleared: a row restored on another device meanwhile is left
 * alone rather than destroyed.
 */
export function permanentlyDeleteItem(ctx: ActionContext, id: string, kind: string): ActionOutcome {
  const { data } = ctx;
  const patch = new StatusPatchBuilder(ctx.now);

  if (kind === "task_list") {
    const list = inTrash(data.task_lists, id);
    if (!list) return null;
    const own = new Set<unknown>([list.id]);
    const trashedOf = <T extends EntityRecord>(records: readonly T[]) => ownedBy(records, "task_list_id", own).filter(isTrashed);
    patch.set("taskLists", [list], TOMBSTONE);
    patch.set("taskItems", trashedOf(data.task_items), TOMBSTONE);
    const todos = trashedOf(data.todos);
    patch.set("todos", todos, TOMBSTONE);
    patch.set("todoExecutionRecords", ownedBy(data.todo_execution_records, "todo_id", idsOf(todos)), TOMBSTONE);
    patch.set("todoGroups", trashedOf(data.todo_groups), TOMBSTONE);
    patch.set("focusItems", trashedOf(data.focus_items), TOMBSTONE);
    patch.set("goals", trashedOf(data.goals), TOMBSTONE);
    const groups = trashedOf(data.plan_groups);
    patch.set("planGroups", groups, TOMBSTONE);
    const plans = ownedBy(data.plans, "plan_group_id", idsOf(groups)).filter(isTrashed);
    patch.set("plans", plans, TOMBSTONE);
    patch.set("planCompletionRecords", ownedBy(data.plan_completion_records, "plan_id", idsOf(plans)).filter(isTrashed), TOMBSTONE);
    for (const card of Object.values(CARD_KINDS)) {
      const cards = trashedOf(lifecycleCollection(data, card.cards));
      patch.set(card.cards, cards, TOMBSTONE);
      patch.set(card.records, ownedBy(lifecycleCollection(data, card.records), card.owner, idsOf(cards)), TOMBSTONE);
    }
  } else if (kind === "todo") {
    const todo = inTrash(data.todos, id);
    if (!todo) return null;
    const family = [todo, ...data.todos.filter((candidate) => candidate?.parent_id === todo.id)];
    patch.set("todos", family, TOMBSTONE);
    patch.set("todoExecutionRecords", ownedBy(data.todo_execution_records, "todo_id", idsOf(family)), TOMBSTONE);
  } else if (kind === "event") {
    const event = inTrash(data.focus_items, id);
    if (!event) return null;
    patch.set("focusItems", [event], TOMBSTONE);
    patch.set("taskItems", placementsOf(data, event.id, "EVENT_ITEM"), TOMBSTONE);
  } else if (isCardKind(kind)) {
    const names = CARD_KINDS[kind];
    const card = inTrash(lifecycleCollection(data, names.cards), id);
    if (!card) return null;
    patch.set(names.cards, [card], TOMBSTONE);
    patch.set(names.records, ownedBy(lifecycleCollection(data, names.records), names.owner, new Set([card.id])), TOMBSTONE);
    patch.set("taskItems", placementsOf(data, card.id), TOMBSTONE);
  } else {
    return null;
  }
  return lifecyclePatchPlan(patch.build(), PERMANENTLY_DELETED_MESSAGE);
}

/** Every record of the lifecycle collections that is in the trash and passes the test. */
function tombstonePatch(ctx: ActionContext, keep: (record: EntityRecord) => boolean) {
  const patch = new StatusPatchBuilder(ctx.now);
  for (const name of LIFECYCLE_NAMES) {
    patch.set(name, lifecycleCollection(ctx.data, name).filter((record) => isTrashed(record) && keep(record)), TOMBSTONE);
  }
  return patch.build();
}

/** Clears the whole trash; the message shows even when there was nothing to clear. */
export function emptyTrash(ctx: ActionContext): ActionOutcome {
  return lifecyclePatchPlan(tombstonePatch(ctx, () => true), TRASH_EMPTIED_MESSAGE);
}

/**
 * Clears what has been in the trash longer than the retention period. A record without a
 * deletion time cannot be aged and stays.
 */
export function cleanupExpiredTrash(ctx: ActionContext): ActionOutcome {
  const cutoff = ctx.now - TRASH_RETENTION_MS;
  const patch = tombstonePatch(ctx, (record) => {
    const deletedAt = timestamp(record.updated_at);
    return deletedAt > 0 && deletedAt < cutoff;
  });
  if (lifecyclePatchSize(patch) === 0) return null;
  return lifecyclePatchPlan(patch, TRASH_CLEANED_MESSAGE);
}
