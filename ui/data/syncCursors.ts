import { SYNC_DOMAINS, type SyncDomain } from "./syncContract";
import { isPlainObject, parseJson } from "../model/json";
import { defaultStorage, readItem, type KeyValueStorage } from "./webStorage";

// Per user and domain, the service's cursor of the last successful download, so the next run asks
// only for what changed since. Losing them costs one full download, never data, so write errors
// are ignored.

export const SYNC_CURSORS_KEY_PREFIX = "velmora:sync-cursors:";

export type SyncCursors = Partial<Record<SyncDomain, number>>;

function cursorsKey(userId: string): string {
  return SYNC_CURSORS_KEY_PREFIX + userId;
}

export function loadSyncCursors(userId: string, storage: KeyValueStorage = defaultStorage()): SyncCursors {
  const value = parseJson<unknown>(readItem(storage, cursorsKey(userId)), null);
  return isPlainObject(value) ? (value as SyncCursors) : {};
}

function writeCursors(userId: string, cursors: SyncCursors, storage: KeyValueStorage): void {
  try {
    storage.setItem(cursorsKey(userId), JSON.stringify(cursors));
  } catch {
    // the next run downloads more, nothing else
  }
}

export function saveSyncCursor(
  userId: string,
  domain: SyncDomain,
  cursor: number,
  storage: KeyValueStorage = defaultStorage(),
): void {
  writeCursors(userId, { ...loadSyncCursors(userId, storage), [domain]: cursor }, storage);
}

/** Every domain set to one value, as after a full download. */
export function resetSyncCursors(userId: string, cursor: number, storage: KeyValueStorage = defaultStorage()): void {
  const cursors: SyncCursors = {};
  for (const domain of SYNC_DOMAINS) cursors[domain] = cursor;
  writeCursors(userId, cursors, storage);
}

export function clearSyncCursors(userId: string, storage: KeyValueStorage = defaultStorage()): void {
  try {
    storage.removeItem(cursorsKey(userId));
  } catch {
    // nothing stored that could be read back either
  }
}
