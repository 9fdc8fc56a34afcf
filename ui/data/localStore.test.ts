import { describe, expect, it } from "vitest";
import { JsonText } from "../host/messageText";
import { createBrowserLocalStore, createHostLocalStore } from "./localStore";
import { createOutboxItem } from "./outbox";
import { createMemoryStorage } from "./webStorage";

describe("browser local store", () => {
  it("keeps snapshot and outbox under the per-user keys", async () => {
    const storage = createMemoryStorage();
    const store = createBrowserLocalStore(() => storage);
    expect(await store.loadSnapshot("u1")).toBeNull();
    expect(await store.loadOutbox("u1")).toEqual([]);

    await store.saveSnapshot("u1", { todos: [{ id: "t" }], extra: 1 } as never);
    const first = createOutboxItem("todos", "t", { id: "t" });
    const second = createOutboxItem("plans", "p", { id: "p" });
    await store.queueMutation("u1", first);
    await store.queueMutation("u1", second);

    const snapshot = await store.loadSnapshot("u1");
    expect(snapshot?.todos).toEqual([{ id: "t" }]);
    expect(snapshot?.plans).toEqual([]);
    expect(snapshot?.extra).toBe(1);
    expect(JSON.parse(storage.getItem("vel-mora:sync-data:u1") ?? "")).toMatchObject({ extra: 1 });
    expect(await store.loadOutbox("u1")).toEqual([first, second]);
    expect(await store.loadOutbox("u2")).toEqual([]);

    await store.clearOutbox("u1");
    expect(storage.getItem("vel-mora:sync-outbox:u1")).toBeNull();
  });

  it.each([["{not json"], ['{"a":1}'], ["42"]])("reads a corrupt outbox %j as empty", async (text) => {
    const store = createBrowserLocalStore(() => createMemoryStorage({ "vel-mora:sync-outbox:u1": text }));
    expect(await store.loadOutbox("u1")).toEqual([]);
  });

  it("reads an unparsable snapshot as none", async () => {
    const store = createBrowserLocalStore(() => createMemoryStorage({ "vel-mora:sync-data:u1": "{oops" }));
    expect(await store.loadSnapshot("u1")).toBeNull();
  });
});

describe("host local store", () => {
  it("calls the storage commands with an input object per user", async () => {
    const calls: [string, unknown][] = [];
    const replies: Record<string, unknown> = {
      storage_load_snapshot: { todos: [{ id: "t" }] },
      storage_load_outbox: null,
    };
    const store = createHostLocalStore(async (cmd, args) => {
      calls.push([cmd, args]);
      return replies[cmd] ?? null;
    });
    const item = createOutboxItem("todos", "t", { id: "t" });
    const snapshot = await store.loadSnapshot("u1");
    await store.saveSnapshot("u1", snapshot!);
    await store.saveSnapshot("u1", snapshot!, '{"made":"by the caller"}');
    await store.queueMutation("u1", item);
    expect(await store.loadOutbox("u1")).toEqual([]);
    await store.clearOutbox("u1");

    expect(snapshot?.goals).toEqual([]);
    expect(calls).toEqual([
      ["storage_load_snapshot", { input: { userId: "u1" } }],
      ["storage_save_snapshot", { input: { userId: "u1", data: snapshot } }],
      // Text the caller already made is sent as it stands instead of serialising again.
      ["storage_save_snapshot", { input: { userId: "u1", data: new JsonText('{"made":"by the caller"}') } }],
      ["storage_queue_mutation", { input: { userId: "u1", item } }],
      ["storage_load_outbox", { input: { userId: "u1" } }],
      ["storage_clear_outbox", { input: { userId: "u1" } }],
    ]);
  });

  it("treats a null snapshot as none", async () => {
    const store = createHostLocalStore(async () => null);
    expect(await store.loadSnapshot("u1")).toBeNull();
  });
});
