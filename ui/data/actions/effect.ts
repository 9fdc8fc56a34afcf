import type { AppState, UiState } from "../appState";
import type { EntityRecord, SyncArrayKey, SyncData, SyncEntity, Todo } from "../../model/entities";
import type { UploadDomain } from "../syncContract";
import type { UploadLists } from "../uploadBodies";
import { routeUploads, type UploadCall } from "../uploadRouting";
import { uuid } from "../../model/uuid";
import { positionOfId } from "./recordIndex";

// Every data action is a pure function from the document it was called on (and its arguments) to
// a plan: the whole records it changes and what to tell the user. The uploads follow from the
// changes by the one routing table, so an action cannot send a record by the wrong call or forget
// one. One runner carries out every plan the same way (run.ts), so no action can forget to queue
// its records when the service cannot be reached.

/** How a record that is not yet in its collection is placed. */
export type Placement = "first" | "last" | "existing";

export interface RecordChange {
  key: SyncArrayKey;
  /** Whole records, each replacing the stored record of its id. */
  records: EntityRecord[];
  /** New records go first by default; "existing" only replaces and never adds. */
  placement?: Placement;
}

export function changed<K extends SyncArrayKey>(
  key: K,
  records: readonly SyncEntity<K>[],
  placement?: Placement,
): RecordChange {
  return { key, records: [...records], placement };
}

export const SAVED_LOCALLY_MESSAGE = "已保存本地，稍后同步";
export const REORDER_SAVED_LOCALLY_MESSAGE = "排序已保存本地，稍后同步";

export interface DataActionPlan {
  changes: RecordChange[];
  /**
   * The upload calls, in order, when they are not the ones the changes make by themselves; each
   * named call goes, carrying what the changes hold for it.
   */
  calls?: readonly UploadDomain[];
  /** The one changed todo goes by the client's `updateTodo` call instead of a routed upload. */
  todoByItsOwnCall?: boolean;
  success?: string;
  /** Shows the loading bar until the uploads end. */
  busy?: boolean;
  /** The text before the reason when the upload fails; "已保存本地，稍后同步" by default. */
  failurePrefix?: string;
  /** Runs even without a token; the records are then only queued. */
  withoutToken?: boolean;
  /** Dialog and selection changes, applied together with the records. */
  view?: (state: AppState) => AppState;
}

/** The changed records per collection; a collection named with no records is named all the same. */
function changedLists(changes: readonly RecordChange[]): UploadLists {
  const lists: UploadLists = {};
  for (const change of changes) (lists[change.key] ??= []).push(...change.records);
  return lists;
}

/** The upload calls that carry the plan's changes, in the order they are sent. */
export function planUploads(plan: DataActionPlan): UploadCall[] {
  if (plan.todoByItsOwnCall) {
    const [todo] = plan.changes.filter((change) => change.key === "todos").flatMap((change) => change.records);
    return todo ? [{ call: "updateTodo", body: todo as Todo }] : [];
  }
  return routeUploads(changedLists(plan.changes), plan.calls);
}

/** A form the action refused; the message is shown and nothing changes. */
export interface ActionRefusal {
  refusal: string;
}

/** null: nothing to do (a missing record, an empty name where the action says so). */
export type ActionOutcome = DataActionPlan | ActionRefusal | null;

export function isRefusal(outcome: ActionOutcome): outcome is ActionRefusal {
  return outcome !== null && "refusal" in outcome;
}

/** What an action reads: the document and view it was called on, one time and an id source. */
export interface ActionContext {
  data: SyncData;
  ui: UiState;
  /** The one `updated_at` (and `created_at` of new records) of the action. */
  now: number;
  newId: () => string;
}

export function createActionContext(
  state: Pick<AppState, "data" | "ui">,
  now: number,
  newId: () => string = uuid,
): ActionContext {
  return { data: state.data, ui: state.ui, now, newId };
}

/** The stored record with the given fields laid over it and the action's time. */
export function touched<T extends EntityRecord>(record: T, fields: Partial<T>, now: number): T {
  return { ...record, ...fields, updated_at: now };
}

/** A record of a collection by id; undefined when there is none. */
export function findById<T extends EntityRecord>(records: readonly T[], id: unknown): T | undefined {
  if (typeof id !== "string" || id === "") return undefined;
  const position = positionOfId(records, id);
  return position < 0 ? undefined : records[position];
}

/** One past the largest sort order of the records (missing orders count as 0); 0 for none. */
export function nextSortOrder(orders: readonly (number | undefined)[]): number {
  let highest = -1;
  for (const order of orders) highest = Math.max(highest, order ?? 0);
  return highest + 1;
}
