import type { GoalUploadBody, SyncUploadBody, VelmoraApi, WaterUploadBody, WeightUploadBody } from "./api";
import { SYNC_ARRAY_KEYS, type Countdown, type EntityRecord, type SyncArrayKey } from "../model/entities";
import type { OutboxItem } from "./outbox";

// Which upload call carries which collection. Data actions and the outbox replay both send
// through here, so a record always reaches the service by the same call and in the same order.

export const GOAL_SYNC_KEYS = ["goals", "plan_groups", "plans", "plan_completion_records"] as const;
export const COUNTDOWN_SYNC_KEY = "countdowns";
export const WATER_SYNC_KEYS = ["water_goals", "water_records"] as const;
export const WEIGHT_SYNC_KEYS = ["weight_goals", "weight_records"] as const;

export type UploadTarget = "sync" | "goal" | "countdown" | "water" | "weight";

/** Changed records per collection key. */
export type UploadLists = Partial<Record<SyncArrayKey, EntityRecord[]>>;

/** At most one body per upload call; a call without records has no body. */
export interface UploadBodies {
  sync?: SyncUploadBody;
  goal?: GoalUploadBody;
  countdown?: Countdown[];
  water?: WaterUploadBody;
  weight?: WeightUploadBody;
}

/** The calls an upload needs; `VelmoraApi` has them, and tests pass a fake. */
export type UploadApi = Pick<
  VelmoraApi,
  "uploadSync" | "uploadGoalData" | "uploadCountdowns" | "uploadWaterData" | "uploadWeightData"
>;

function includes(keys: readonly string[], key: string): boolean {
  return keys.includes(key);
}

export function uploadTarget(key: SyncArrayKey): UploadTarget {
  if (includes(GOAL_SYNC_KEYS, key)) return "goal";
  if (key === COUNTDOWN_SYNC_KEY) return "countdown";
  if (includes(WATER_SYNC_KEYS, key)) return "water";
  if (includes(WEIGHT_SYNC_KEYS, key)) return "weight";
  return "sync";
}

export function routeUploads(lists: UploadLists): UploadBodies {
  const grouped: Partial<Record<UploadTarget, UploadLists>> = {};
  for (const key of SYNC_ARRAY_KEYS) {
    const records = lists[key];
    if (records && records.length > 0) (grouped[uploadTarget(key)] ??= {})[key] = records;
  }
  const bodies: UploadBodies = {};
  if (grouped.sync) bodies.sync = grouped.sync as SyncUploadBody;
  if (grouped.goal) bodies.goal = grouped.goal as GoalUploadBody;
  if (grouped.countdown) bodies.countdown = grouped.countdown[COUNTDOWN_SYNC_KEY] as Countdown[];
  if (grouped.water) bodies.water = grouped.water as WaterUploadBody;
  if (grouped.weight) bodies.weight = grouped.weight as WeightUploadBody;
  return bodies;
}

/** Sends the bodies one after another: sync, goal, countdown, water, weight. The first failure stops. */
export async function sendUploads(api: UploadApi, token: string, bodies: UploadBodies): Promise<void> {
  if (bodies.sync) await api.uploadSync(token, bodies.sync);
  if (bodies.goal) await api.uploadGoalData(token, bodies.goal);
  if (bodies.countdown) await api.uploadCountdowns(token, bodies.countdown);
  if (bodies.water) await api.uploadWaterData(token, bodies.water);
  if (bodies.weight) await api.uploadWeightData(token, bodies.weight);
}

/** Routes and sends changed records; what data actions call for their upload. */
export function uploadCollections(api: UploadApi, token: string, lists: UploadLists): Promise<void> {
  return sendUploads(api, token, routeUploads(lists));
}

/**
 * The outbox as upload lists: every "upsert" item's record under its collection, in queue order,
 * so several versions of one record all go and the service ends on the newest. Items that name no
 * collection of the document or carry no record could never be stored and are left out.
 */
export function collectOutbox(items: readonly OutboxItem[]): UploadLists {
  const lists: UploadLists = {};
  const known = new Set<string>(SYNC_ARRAY_KEYS);
  for (const item of items) {
    if (!item || item.op !== "upsert" || !known.has(item.entity)) continue;
    const payload = item.payload as unknown;
    if (typeof payload !== "object" || payload === null || Array.isArray(payload)) continue;
    (lists[item.entity] ??= []).push(item.payload);
  }
  return lists;
}
