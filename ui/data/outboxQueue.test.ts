import { describe, expect, it } from "vitest";
import type { LocalStore } from "./localStore";
import { createOutboxItem, type OutboxItem } from "./outbox";
import { clearReplayedOutbox, queueOutboxItem } from "./outboxQueue";

/**
 * Like the host: commands are handled one at a time in the order they arrive, and each answer
 * comes back a little later, so calls from the page interleave the way they do in the app.
 */
function hostLikeStore(initial: OutboxItem[] = []) {
  let outbox = [...initial];
  let queue = Promise.resolve();
  const handle = <T>(work: () => T): Promise<T> => {
    const result = queue.then(() => new Promise<T>((resolve) => setTimeout(() => resolve(work()), 2)));
    queue = result.then(() => undefined);
    return result;
  };
  const store = {
    loadOutbox: () => handle(() => [...outbox]),
    clearOutbox: () => handle(() => void (outbox = [])),
    queueMutation: (_userId: string, item: OutboxItem) => handle(() => void outbox.push(item)),
  } as unknown as LocalStore;
  return { store, outbox: () => outbox };
}

describe("outbox clearing after a replay", () => {
  const sent = [createOutboxItem("todos", "a", { id: "a" }), createOutboxItem("plans", "b", { id: "b" })];

  it("clears an outbox that holds only what was sent", async () => {
    const host = hostLikeStore(sent);
    expect(await clearReplayedOutbox(host.store, "u1", sent)).toBe(true);
    expect(host.outbox()).toEqual([]);
  });

  it("keeps an item queued while the clear is under way", async () => {
    const host = hostLikeStore(sent);
    const clearing = clearReplayedOutbox(host.store, "u1", sent);
    const queuing = queueOutboxItem("u1", "todos", "c", { id: "c" }, host.store);
    await Promise.all([clearing, queuing]);
    expect(host.outbox().map((item) => item.entityId)).toEqual(["c"]);
  });

  it("leaves the outbox whole when it gained items after the replay read it", async () => {
    const later = createOutboxItem("todos", "c", { id: "c" });
    const host = hostLikeStore([...sent, later]);
    expect(await clearReplayedOutbox(host.store, "u1", sent)).toBe(false);
    expect(host.outbox()).toHaveLength(3);
  });
});
