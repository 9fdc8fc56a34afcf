import type { EntityRecord, SyncArrayKey } from "../model/entities";
import { localStore as sharedLocalStore, type LocalStore } from "./localStore";
import { createOutboxItem, type OutboxItem } from "./outbox";

// Appending to the outbox and clearing it after a replay are separate store operations, and the
// host can only clear the outbox whole. An item queued between the replay's last look at the
// outbox and the clear would be wiped without ever being sent, so both go through one queue per
// user and store, and the clear happens only when the outbox holds nothing but what was sent.

const chains = new WeakMap<LocalStore, Map<string, Promise<void>>>();

function withOutboxLock<T>(store: LocalStore, userId: string, work: () => Promise<T>): Promise<T> {
  let perUser = chains.get(store);
  if (!perUser) chains.set(store, (perUser = new Map()));
  const users = perUser;
  const result = (users.get(userId) ?? Promise.resolve()).then(work);
  const tail = result.then(
    () => undefined,
    () => undefined,
  );
  users.set(userId, tail);
  void tail.then(() => {
    if (users.get(userId) === tail) users.delete(userId);
  });
  return result;
}

/**
 * Keeps one changed record for the next sync. Without a signed-in user there is nobody to send it
 * for, and nothing happens.
 */
export async function queueOutboxItem(
  userId: string | null | undefined,
  entity: SyncArrayKey,
  entityId: string,
  payload: EntityRecord,
  store: LocalStore = sharedLocalStore,
): Promise<void> {
  if (!userId) return;
  const item = createOutboxItem(entity, entityId, payload);
  await withOutboxLock(store, userId, () => store.queueMutation(userId, item));
}

function itemKey(item: OutboxItem): string {
  return typeof item?.id === "string" ? `id:${item.id}` : `json:${JSON.stringify(item)}`;
}

/**
 * Clears the outbox after its items were all uploaded, unless items were queued meanwhile: then
 * it stays whole and the next run sends everything again, the already-sent records included
 * (uploads replace by id, so sending twice changes nothing). Resolves true when it cleared.
 */
export function clearReplayedOutbox(store: LocalStore, userId: string, sent: readonly OutboxItem[]): Promise<boolean> {
  const sentKeys = new Set(sent.map(itemKey));
  return withOutboxLock(store, userId, async () => {
    const now = await store.loadOutbox(userId);
    if (!now.every((item) => sentKeys.has(itemKey(item)))) return false;
    await store.clearOutbox(userId);
    return true;
  });
}
