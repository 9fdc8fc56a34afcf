import type { EntityRecord, SyncArrayKey, SyncEntity } from "../model/entities";
import { uploadOf, type Upload, type UploadDomain } from "./syncContract";

// The bodies of the upload calls.

/** Changed records per collection key. */
export type UploadLists = Partial<Record<SyncArrayKey, EntityRecord[]>>;

/** What one upload call may carry: some of its collections. */
export type UploadBody<D extends UploadDomain> = { [K in Upload<D>["collections"][number]]?: SyncEntity<K>[] };

export type SyncUploadBody = UploadBody<"sync">;
export type GoalUploadBody = UploadBody<"goal">;
export type WaterUploadBody = UploadBody<"water">;
export type WeightUploadBody = UploadBody<"weight">;

/**
 * The body as the service reads it: every collection of the call in its order, an empty list for
 * one not given, except those the call names as sent only when given.
 */
export function uploadBody(domain: UploadDomain, given: UploadLists): Record<string, EntityRecord[]> {
  const entry: Upload = uploadOf(domain);
  const optional: readonly SyncArrayKey[] = "onlyWhenGiven" in entry ? entry.onlyWhenGiven : [];
  const body: Record<string, EntityRecord[]> = {};
  for (const key of entry.collections) {
    const records = given[key];
    if (!optional.includes(key)) body[key] = records ?? [];
    else if (records !== undefined) body[key] = records;
  }
  return body;
}
