import type { Countdown, EntityRecord, Todo } from "../model/entities";
import { SYNC_ARRAY_KEYS } from "../model/entities";
import type { OutboxItem } from "./outbox";
import { UPLOADS, uploadOf, type UploadDomain } from "./syncContract";
import type { GoalUploadBody, SyncUploadBody, UploadLists, WaterUploadBody, WeightUploadBody } from "./uploadBodies";
import type { VelmoraApi } from "./api";

// Changed records become upload calls by the one table in syncContract.ts, and every call goes out
// through `sendUpload`: data actions and the outbox replay alike, so a record always reaches the
// service by the same call and in the same order.

/** One request to the service, named after the client method that sends it. */
export type UploadCall =
  | { call: "uploadSync"; body: SyncUploadBody }
  | { call: "uploadGoalData"; body: GoalUploadBody }
  | { call: "uploadCountdowns"; body: Countdown[] }
  | { call: "uploadWaterData"; body: WaterUploadBody }
  | { call: "uploadWeightData"; body: WeightUploadBody }
  | { call: "updateTodo"; body: Todo };

/** The calls an upload needs; `VelmoraApi` has them, and tests pass a fake. */
export type UploadApi = Pick<VelmoraApi, UploadCall["call"]>;

const CONTRACT_ORDER: readonly UploadDomain[] = UPLOADS.map((entry) => entry.domain);

function callOf(domain: UploadDomain, lists: UploadLists): UploadCall {
  const entry = uploadOf(domain);
  const body: UploadLists = {};
  for (const key of entry.collections) {
    const records = lists[key];
    if (records !== undefined) body[key] = records;
  }
  // The countdown call takes its one list bare.
  if (entry.method === "uploadCountdowns") return { call: entry.method, body: (body.countdowns ?? []) as Countdown[] };
  return { call: entry.method, body } as UploadCall;
}

function holdsRecords(domain: UploadDomain, lists: UploadLists): boolean {
  return uploadOf(domain).collections.some((key) => (lists[key]?.length ?? 0) > 0);
}

/**
 * The calls that carry the lists: sync, goal, countdown, water, weight, each only when one of its
 * collections holds records, its body naming every list given for it (an empty one too: the
 * service reads it as nothing to store). `calls` names other calls or another order instead; each
 * call named there goes, with records or without.
 */
export function routeUploads(lists: UploadLists, calls?: readonly UploadDomain[]): UploadCall[] {
  const domains = calls ?? CONTRACT_ORDER.filter((domain) => holdsRecords(domain, lists));
  return domains.map((domain) => callOf(domain, lists));
}

/** The one way an upload call reaches the service. */
export function sendUpload(api: UploadApi, token: string, upload: UploadCall): Promise<void> {
  const send = api[upload.call] as (token: string, body: UploadCall["body"]) => Promise<void>;
  return send.call(api, token, upload.body);
}

/** Sends the calls one after another. The first failure stops. */
export async function sendUploads(api: UploadApi, token: string, calls: readonly UploadCall[]): Promise<void> {
  for (const call of calls) await sendUpload(api, token, call);
}

/** Routes and sends changed records. */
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
    (lists[item.entity] ??= []).push(item.payload as EntityRecord);
  }
  return lists;
}
