import type { EntityRecord, SyncArrayKey, SyncCollections, SyncData } from "../../model/entities";
import { statusOf } from "../../model/status";
import { changed, touched, type DataActionPlan, type RecordChange } from "./effect";

// Restores, permanent deletions and trash clean-ups change records across many collections at
// once. They are expressed as a lifecycle patch: whole records by collection, each replacing the
// stored record of its id. A patch never adds records.

export const LIFECYCLE_COLLECTIONS = {
  taskLists: "task_lists",
  taskItems: "task_items",
  focusItems: "focus_items",
  todos: "todos",
  todoGroups: "todo_groups",
  todoExecutionRecords: "todo_execution_records",
  goals: "goals",
  planGroups: "plan_groups",
  plans: "plans",
  planCompletionRecords: "plan_completion_records",
  countdowns: "countdowns",
  waterGoals: "water_goals",
  waterRecords: "water_records",
  weightGoals: "weight_goals",
  weightRecords: "weight_records",
} as const satisfies Record<string, SyncArrayKey>;

export type LifecycleName = keyof typeof LIFECYCLE_COLLECTIONS;

export type LifecyclePatch = {
  [Name in LifecycleName]?: SyncCollections[(typeof LIFECYCLE_COLLECTIONS)[Name]];
};

export const LIFECYCLE_NAMES = Object.keys(LIFECYCLE_COLLECTIONS) as LifecycleName[];

/** The document's collection behind a patch list. */
export function lifecycleCollection(data: SyncData, name: LifecycleName): EntityRecord[] {
  return data[LIFECYCLE_COLLECTIONS[name]];
}

/** The collection with every record named in the list replaced; records not there are not added. */
export function replaceLifecycleEntities<T extends EntityRecord>(collection: readonly T[], records?: readonly T[] | null): T[] {
  if (!records || records.length === 0) return collection as T[];
  const replacements = new Map(records.map((record) => [record.id, record]));
  return collection.map((stored) => (stored && replacements.get(stored.id)) || stored);
}

export function patchLifecycleData(data: SyncData, patch: LifecyclePatch): SyncData {
  const next: SyncData = { ...data };
  for (const name of LIFECYCLE_NAMES) {
    const key = LIFECYCLE_COLLECTIONS[name];
    const collections: SyncCollections = next;
    collections[key] = replaceLifecycleEntities<EntityRecord>(data[key], patch[name]) as never;
  }
  return next;
}

export function lifecyclePatchSize(patch: LifecyclePatch): number {
  return LIFECYCLE_NAMES.reduce((size, name) => size + (patch[name]?.length ?? 0), 0);
}

/** The status a record of the list has when it names none: events are "normal", the rest "active". */
function implicitStatus(name: LifecycleName): string {
  return name === "focusItems" ? "normal" : "active";
}

/**
 * Gathers the status changes of one lifecycle action into a patch, every record stamped with the
 * action's one time. A record already in the wanted status is left out: re-sending it unchanged
 * with a newer `updated_at` would win the merge over an edit another device made meanwhile.
 * A record named twice is changed once.
 */
export class StatusPatchBuilder {
  private readonly lists = new Map<LifecycleName, Map<string, EntityRecord>>();

  constructor(private readonly now: number) {}

  set(name: LifecycleName, records: Iterable<EntityRecord | null | undefined>, status: string): this {
    const fallback = implicitStatus(name);
    for (const record of records) {
      if (!record || statusOf(record, fallback) === status) continue;
      let list = this.lists.get(name);
      if (!list) this.lists.set(name, (list = new Map()));
      list.set(record.id, touched(record, { status }, this.now));
    }
    return this;
  }

  build(): LifecyclePatch {
    const patch: Partial<Record<LifecycleName, EntityRecord[]>> = {};
    for (const [name, records] of this.lists) patch[name] = [...records.values()];
    return patch as LifecyclePatch;
  }
}

const has = (...lists: (readonly unknown[] | undefined)[]) => lists.some((list) => (list?.length ?? 0) > 0);

/**
 * The plan that commits a patch: applied in place, then uploaded by the calls its changes make.
 * Every record of the patch is queued when one fails.
 */
export function lifecyclePatchPlan(patch: LifecyclePatch, success: string, failurePrefix?: string): DataActionPlan {
  const changes: RecordChange[] = LIFECYCLE_NAMES.filter((name) => has(patch[name])).map((name) =>
    changed(LIFECYCLE_COLLECTIONS[name], patch[name] as EntityRecord[], "existing"),
  );
  return { changes, success, failurePrefix };
}
