import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { userStorageId, type AuthAccount } from "./account";
import { VelmoraApi } from "./api";
import { fetchTransport, type ApiTransport } from "./transport";
import type { EntityRecord, SyncData, Todo } from "../model/entities";
import { createBrowserLocalStore } from "./localStore";
import { queueOutboxItem } from "./outboxQueue";
import { signIn, startServer, type RunningServer } from "./referenceServer";
import { clearSyncCursors, loadSyncCursors } from "./syncCursors";
import { createEmptySyncData } from "./syncDocument";
import { runStartupStep, runSync, type StartupHost } from "./syncEngine";
import type { UploadLists } from "./uploadBodies";
import { uploadCollections } from "./uploadRouting";
import { createMemoryStorage } from "./webStorage";

// The sync engine against the real reference service: started on a free loopback port with a
// throwaway database and a development mailbox from which the sign-in code is read.

const SERVER_BINARY = process.env.VELMORA_SERVER_BINARY;

/** One client of the service: its own storage, store and in-memory document, as in one window. */
function createClient(api: VelmoraApi, account: AuthAccount) {
  const storage = createMemoryStorage();
  const store = createBrowserLocalStore(() => storage);
  const userId = userStorageId(account.user);
  const state = {
    session: { token: account.token, userId } as { token: string; userId: string } | null,
    generation: 1,
    data: createEmptySyncData() as SyncData,
    messages: [] as string[],
    loadedUserId: null as string | null,
    expired: false,
  };
  const host: StartupHost = {
    api,
    store,
    cursorStorage: storage,
    session: () => state.session,
    generation: () => state.generation,
    data: () => state.data,
    install: (update) => void (state.data = update(state.data)),
    setLoading: () => {},
    showMessage: (text) => void state.messages.push(text),
    expireSession: () => {
      state.generation++;
      state.session = null;
      state.expired = true;
    },
    loadedUserId: () => state.loadedUserId,
    markLoaded: (id) => void (state.loadedUserId = id),
    enableAutoSave: () => {},
  };

  /** What a data action does: apply in memory, upload, and queue in the outbox when that fails. */
  async function change(lists: UploadLists): Promise<"uploaded" | "queued"> {
    const next = { ...state.data };
    for (const [key, records] of Object.entries(lists) as [keyof UploadLists, EntityRecord[]][]) {
      const ids = new Set(records.map((record) => record.id));
      (next as Record<string, unknown>)[key] = [...records, ...(state.data[key] as EntityRecord[]).filter((record) => !ids.has(record.id))];
    }
    state.data = next;
    try {
      await uploadCollections(api, account.token, lists);
      return "uploaded";
    } catch {
      for (const [key, records] of Object.entries(lists) as [keyof UploadLists, EntityRecord[]][]) {
        for (const record of records) await queueOutboxItem(userId, key, record.id, record, store);
      }
      return "queued";
    }
  }

  return { host, state, store, storage, userId, change };
}

function byId(records: readonly EntityRecord[]): Record<string, EntityRecord> {
  return Object.fromEntries(records.map((record) => [record.id, record]));
}

function todo(id: string, name: string, updatedAt: number): Todo {
  return { id, name, task_list_id: "list", status: "active", created_at: updatedAt, updated_at: updatedAt };
}

const suite = SERVER_BINARY ? describe : describe.skip;

suite(
  SERVER_BINARY ? "sync against velmora-server" : "sync against velmora-server (skipped: set VELMORA_SERVER_BINARY to the server binary to run)",
  () => {
    let directory = "";
    let server: RunningServer;
    let api: VelmoraApi;

    beforeAll(async () => {
      directory = mkdtempSync(join(tmpdir(), "velmora-sync-"));
      server = await startServer(SERVER_BINARY as string, directory);
      api = new VelmoraApi(server.base, fetchTransport());
    }, 20_000);

    afterAll(async () => {
      await server?.stop();
      if (directory) rmSync(directory, { recursive: true, force: true });
    });

    it("brings two clients of one user to the same document", async () => {
      const account = await signIn(api, directory, "two-clients@example.com");
      const first = createClient(api, account);
      const second = createClient(api, account);
      await runStartupStep(first.host);
      await runStartupStep(second.host);

      expect(await first.change({ todos: [todo("t1", "买牛奶", 1_000)], plans: [{ id: "p1", name: "跑步", updated_at: 1_000 }] })).toBe("uploaded");
      expect(await second.change({ todos: [todo("t2", "写周报", 1_100)], water_records: [{ id: "w1", amount: 250, updated_at: 1_100 }] })).toBe("uploaded");
      // Both edit t1; the later edit must win on both sides.
      await first.change({ todos: [todo("t1", "买牛奶和面包", 2_000)] });
      await second.change({ todos: [todo("t1", "买豆浆", 1_500)] });

      await runSync(first.host);
      await runSync(second.host);
      await runSync(first.host);

      for (const key of ["todos", "plans", "water_records"] as const) {
        expect(byId(first.state.data[key])).toEqual(byId(second.state.data[key]));
      }
      expect(byId(first.state.data.todos).t1.name).toBe("买牛奶和面包");
      expect(Object.keys(byId(second.state.data.todos)).sort()).toEqual(["t1", "t2"]);
      expect(first.state.messages.at(-1)).toBe("数据已同步");
    }, 30_000);

    it("replays an outbox filled while the service was down once it is back", async () => {
      const account = await signIn(api, directory, "offline@example.com");
      const client = createClient(api, account);
      const other = createClient(api, account);
      await runStartupStep(client.host);

      await server.stop();
      expect(await client.change({ todos: [todo("offline-1", "地铁上记的", 3_000)] })).toBe("queued");
      expect(await client.change({ countdowns: [{ id: "c1", title: "考试", updated_at: 3_000 }] })).toBe("queued");
      const failed = await runSync(client.host);
      expect(failed.status).toBe("failed");
      expect(client.state.messages.at(-1)).toMatch(/^网络请求失败/);
      expect(await client.store.loadOutbox(client.userId)).toHaveLength(2);

      server = await startServer(SERVER_BINARY as string, directory, server.port);
      const replayed = await runSync(client.host);
      expect(replayed.status).toBe("synced");
      expect(await client.store.loadOutbox(client.userId)).toEqual([]);

      await runStartupStep(other.host);
      expect(byId(other.state.data.todos)["offline-1"]?.name).toBe("地铁上记的");
      expect(byId(other.state.data.countdowns).c1?.title).toBe("考试");
    }, 30_000);

    it("downloads every domain from the start after signing out removed the cursors", async () => {
      const account = await signIn(api, directory, "sign-out@example.com");
      const paths: string[] = [];
      const recording: ApiTransport = (base, path, options) => {
        paths.push(path);
        return fetchTransport()(base, path, options);
      };
      const client = createClient(new VelmoraApi(server.base, recording), account);
      await runStartupStep(client.host);
      await client.change({ todos: [todo("kept", "留在快照里", 4_000)] });
      await runSync(client.host);
      expect(Object.keys(loadSyncCursors(client.userId, client.storage))).toHaveLength(7);

      // Sign-out: the cursors go; the snapshot and outbox stay for the next sign-in.
      clearSyncCursors(client.userId, client.storage);
      expect(client.storage.getItem(`velmora:sync-cursors:${client.userId}`)).toBeNull();
      await uploadCollections(api, account.token, { todos: [todo("remote", "另一台设备", 5_000)] });

      client.state.data = createEmptySyncData();
      client.state.loadedUserId = null;
      client.state.generation++;
      paths.length = 0;
      await runStartupStep(client.host);
      expect(paths).toHaveLength(7);
      expect(paths.every((path) => !path.includes("last_sync_time"))).toBe(true);
      expect(Object.keys(byId(client.state.data.todos)).sort()).toEqual(["kept", "remote"]);
    }, 30_000);

    it("signs out when the service rejects the token", async () => {
      const client = createClient(api, { token: "not-a-real-token", user: { id: "nobody" } });
      const outcome = await runSync(client.host);
      expect(outcome.status).toBe("failed");
      expect(client.state.expired).toBe(true);
      expect(client.state.messages).toEqual(["登录已过期，请重新登录"]);
    }, 30_000);
  },
);
