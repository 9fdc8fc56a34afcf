import { describe, expect, it } from "vitest";
import { clearSyncCursors, loadSyncCursors, resetSyncCursors, saveSyncCursor } from "./syncCursors";
import { createMemoryStorage, type KeyValueStorage } from "./webStorage";

describe("sync cursors", () => {
  it.each([["not json"], ["[1,2]"], ["7"], ["null"]])("read %j as no cursors", (text) => {
    const storage = createMemoryStorage({ "velmora:sync-cursors:u1": text });
    expect(loadSyncCursors("u1", storage)).toEqual({});
  });

  it("keeps one object per user and sets one domain at a time", () => {
    const storage = createMemoryStorage();
    saveSyncCursor("u1", "sync", 10, storage);
    saveSyncCursor("u1", "water", 20, storage);
    saveSyncCursor("u2", "sync", 99, storage);
    expect(loadSyncCursors("u1", storage)).toEqual({ sync: 10, water: 20 });
    expect(storage.getItem("velmora:sync-cursors:u1")).toBe('{"sync":10,"water":20}');
  });

  it("resets all seven domains to one value and clears them", () => {
    const storage = createMemoryStorage();
    saveSyncCursor("u1", "goal", 3, storage);
    resetSyncCursors("u1", 500, storage);
    expect(loadSyncCursors("u1", storage)).toEqual({
      sync: 500, task: 500, todo: 500, goal: 500, water: 500, weight: 500, countdown: 500,
    });
    clearSyncCursors("u1", storage);
    expect(storage.getItem("velmora:sync-cursors:u1")).toBeNull();
  });

  it("ignores a storage that refuses writes", () => {
    const refusing: KeyValueStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
      removeItem: () => {
        throw new Error("SecurityError");
      },
    };
    expect(() => saveSyncCursor("u1", "sync", 1, refusing)).not.toThrow();
    expect(() => resetSyncCursors("u1", 1, refusing)).not.toThrow();
    expect(() => clearSyncCursors("u1", refusing)).not.toThrow();
  });
});
