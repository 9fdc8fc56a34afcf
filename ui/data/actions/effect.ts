import type { AppState, UiState } from "../appState";
import type {
  GoalUploadBody,
  SyncUploadBody,
  VelmoraApi,
  WaterUploadBody,
  WeightUploadBody,
} from "../api";
import type { Countdown, EntityRecord, SyncArrayKey, SyncData, SyncEntity, Todo } from "../../model/entities";
import { uuid } from "../../model/uuid";
import { positionOfId } from "./recordIndex";

// Every data action is a pure function from the document it was called on (and its arguments) to
// a plan: the whole records it changes, the uploads that carry them, in order, and what to tell
// the user. One runner carries out every plan the same way (run.ts), so no action can forget to
// queue its records when the service cannot be reached.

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

/** One request to the service, named after the client method that sends it. */
export type UploadCall =
  | { call: "uploadSync"; body: SyncUploadBody }
  | { call: "uploadGoalData"; body: GoalUploadBody }
  | { call: "uploadCountdowns"; body: Countdown[] }
  | { call: "uploadWaterData"; body: WaterUploadBody }
  | { call: "uploadWeightData"; body: WeightUploadBody }
  | { call: "updateTodo"; body: Todo };

export const syncUpload = (body: SyncUploadBody): UploadCall => ({ call: "uploadSync", body });
export const goalUpload = (body: GoalUploadBody): UploadCall => ({ call: "uploadGoalData", body });
export const countdownUpload = (body: Countdown[]): UploadCall => ({ call: "uploadCountdowns", body });
export const waterUpload = (body: WaterUploadBody): UploadCall => ({ call: "uploadWaterData", body });
export const weightUpload = (body: WeightUploadBody): UploadCall => ({ call: "uploadWeightData", body });

/** The client calls a data action may send. */
export type ActionUploadApi = Pick<
  VelmoraApi,
  "uploadSync" | "uploadGoalData" | "uploadCountdowns" | "uploadWaterData" | "uploadWeightData" | "updateTodo"
>;

export function sendUploadCall(api: ActionUploadApi, token: string, upload: UploadCall): Promise<void> {
  switch (upload.call) {
    case "uploadSync":
      return api.uploadSync(token, upload.body);
    case "uploadGoalData":
      return api.uploadGoalData(token, upload.body);
    case "uploadCountdowns":
      return api.uploadCountdowns(token, upload.body);
    case "uploadWaterData":
      return api.uploadWaterData(token, upload.body);
    case "uploadWeightData":
      return api.uploadWeightData(token, upload.body);
    case "updateTodo":
      return api.updateTodo(token, upload.body);
  }
}

export const SAVED_LOCALLY_MESSAGE = "已保存本地，稍后同步";
export const REORDER_SAVED_LOCALLY_MESSAGE = "排序已保存本地，稍后同步";

export interface DataActionPlan {
  changes: RecordChange[];
  uploads: UploadCall[];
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
