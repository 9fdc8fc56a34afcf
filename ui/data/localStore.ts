import { JsonText } from "../host/messageText";
import { invoke, isDesktopRuntime } from "../host/runtime";
import type { SyncData } from "../model/entities";
import { parseJson } from "../model/json";
import type { OutboxItem } from "./outbox";
import { normalizeSyncData } from "./syncDocument";
import { defaultStorage, readItem, type KeyValueStorage } from "./webStorage";

// Where one user's snapshot and outbox are kept: the host's data file inside the desktop host,
// the page's local storage in a plain browser. Every operation is per user storage id.

export interface LocalStore {
  /** The user's snapshot, normalised; null when there is none. */
  loadSnapshot(userId: string): Promise<SyncData | null>;
  /**
   * Saves the whole document. `text` may carry its JSON text when the caller already made it,
   * so a large document is not serialised twice.
   */
  saveSnapshot(userId: string, data: SyncData, text?: string): Promise<void>;
  /** Appends one item to the user's outbox. */
  queueMutation(userId: string, item: OutboxItem): Promise<void>;
  /** The outbox in queue order; empty when there is none. */
  loadOutbox(userId: string): Promise<OutboxItem[]>;
  clearOutbox(userId: string): Promise<void>;
}

type InvokeFn = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

export function createHostLocalStore(call: InvokeFn = invoke): LocalStore {
  return {
    async loadSnapshot(userId) {
      const data = await call("storage_load_snapshot", { input: { userId } });
      return data === null || data === undefined ? null : normalizeSyncData(data);
    },
    async saveSnapshot(userId, data, text) {
      await call("storage_save_snapshot", { input: { userId, data: text === undefined ? data : new JsonText(text) } });
    },
    async queueMutation(userId, item) {
      await call("storage_queue_mutation", { input: { userId, item } });
    },
    async loadOutbox(userId) {
      const items = await call("storage_load_outbox", { input: { userId } });
      return Array.isArray(items) ? (items as OutboxItem[]) : [];
    },
    async clearOutbox(userId) {
      await call("storage_clear_outbox", { input: { userId } });
    },
  };
}

export const SNAPSHOT_KEY_PREFIX = "vel-mora:sync-data:";
export const OUTBOX_KEY_PREFIX = "vel-mora:sync-outbox:";

export function createBrowserLocalStore(storage: () => KeyValueStorage = defaultStorage): LocalStore {
  const readOutbox = (userId: string): OutboxItem[] => {
    const items = parseJson<unknown>(readItem(storage(), OUTBOX_KEY_PREFIX + userId), null);
    return Array.isArray(items) ? (items as OutboxItem[]) : [];
  };
  return {
    async loadSnapshot(userId) {
      const data = parseJson<unknown>(readItem(storage(), SNAPSHOT_KEY_PREFIX + userId), null);
      return data === null ? null : normalizeSyncData(data);
    },
    async saveSnapshot(userId, data, text) {
      storage().setItem(SNAPSHOT_KEY_PREFIX + userId, text ?? JSON.stringify(data));
    },
    async queueMutation(userId, item) {
      storage().setItem(OUTBOX_KEY_PREFIX + userId, JSON.stringify([...readOutbox(userId), item]));
    },
    async loadOutbox(userId) {
      return readOutbox(userId);
    },
    async clearOutbox(userId) {
      storage().removeItem(OUTBOX_KEY_PREFIX + userId);
    },
  };
}

const hostStore = createHostLocalStore();
const browserStore = createBrowserLocalStore();

/** The shared instance; it picks the host or the browser per call. */
export const localStore: LocalStore = {
  loadSnapshot: (userId) => pick().loadSnapshot(userId),
  saveSnapshot: (userId, data, text) => pick().saveSnapshot(userId, data, text),
  queueMutation: (userId, item) => pick().queueMutation(userId, item),
  loadOutbox: (userId) => pick().loadOutbox(userId),
  clearOutbox: (userId) => pick().clearOutbox(userId),
};

function pick(): LocalStore {
  return isDesktopRuntime() ? hostStore : browserStore;
}
