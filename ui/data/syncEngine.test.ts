import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetClock, setClock } from "../schedule/clock";
import { ApiError } from "./apiError";
import { VelmoraApi } from "./api";
import { hostTransport, type ApiTransport, type RequestOptions } from "./transport";
import type { EntityRecord, SyncData, Todo } from "../model/entities";
import { createBrowserLocalStore, type LocalStore } from "./localStore";
import { queueOutboxItem } from "./outboxQueue";
import { loadSyncCursors, resetSyncCursors, saveSyncCursor } from "./syncCursors";
import { createEmptySyncData, normalizeSyncData } from "./syncDocument";
import {
  autoSaveSnapshot,
  hasIncompleteCrossDayTodos,
  reapplyLocalChanges,
  runStartupStep,
  runSync,
  type StartupHost,
} from "./syncEngine";
import { createMemoryStorage } from "./webStorage";

const CLOCK = 1_750_000_000_000;

const SERVICE_DOMAINS: Record<string, string[]> = {
  sync: [
    "focus_items", "focus_sessions", "focus_point_records", "event_records",
    "task_lists", "task_items", "todos", "todo_groups", "todo_execution_records",
  ],
  task: ["task_lists", "task_items"],
  todo: ["todos", "todo_groups", "todo_execution_records"],
  goal: ["goals", "plan_groups", "plans", "plan_completion_records"],
  water: ["water_goals", "water_records"],
  weight: ["weight_goals", "weight_records"],
  countdown: ["countdowns"],
};

interface Request {
  path: string;
  options: RequestOptions;
}

/**
 * A small stand-in for the service: records stored whole by id with a change sequence, downloads
 * of what changed after a cursor, and failures injected per path prefix.
 */
class FakeService {
  readonly rows = new Map<string, Map<string, { record: EntityRecord; seq: number }>>();
  readonly requests: Request[] = [];
  readonly failures = new Map<string, ApiError>();
  onRequest: (request: Request) => void | Promise<void> = () => {};
  private seq = 100;

  put(collection: string, record: EntityRecord): void {
    const table = this.rows.get(collection) ?? new Map();
    table.set(record.id, { record, seq: ++this.seq });
    this.rows.set(collection, table);
  }

  records(collection: string): EntityRecord[] {
    return [...(this.rows.get(collection)?.values() ?? [])].map((row) => row.record);
  }

  uploads(): Request[] {
    return this.requests.filter((request) => request.options.method === "POST");
  }

  readonly transport: ApiTransport = async (_base, path, options) => {
    const request = { path, options };
    this.requests.push(request);
    await this.onRequest(request);
    for (const [prefix, error] of this.failures) if (path.startsWith(prefix)) throw error;
    const [route, query = ""] = path.split("?");
    const download = /^api\/(?:sync\/download|(\w+)\/sync-download)$/.exec(route);
    if (download) {
      const domain = download[1] ?? "sync";
      const cursor = Number(new URLSearchParams(query).get("last_sync_time") ?? 0);
      const answer: Record<string, unknown> = { last_sync_timestamp: this.seq };
      for (const collection of SERVICE_DOMAINS[domain]) {
        answer[collection] = [...(this.rows.get(collection)?.values() ?? [])]
          .filter((row) => row.seq > cursor)
          .map((row) => row.record);
      }
      if (domain === "sync") answer.sync_time = this.seq;
      return answer;
    }
    if (options.method === "POST" && /upload$/.test(route)) {
      for (const [collection, records] of Object.entries(options.body as Record<string, EntityRecord[]>)) {
        for (const record of records) this.put(collection, record);
      }
      return null;
    }
    throw new ApiError("未知接口", 404);
  };
}

interface HostState {
  session: { token: string; userId: string } | null;
  generation: number;
  data: SyncData;
  savedText: string | null;
  loading: boolean;
  loadingChanges: boolean[];
  messages: string[];
  expired: number;
  loadedUserId: string | null;
  autoSave: boolean;
}

function createHost(service: FakeService, options: { store?: LocalStore; api?: VelmoraApi } = {}) {
  const storage = createMemoryStorage();
  const store = options.store ?? createBrowserLocalStore(() => storage);
  const state: HostState = {
    session: { token: "tok", userId: "u1" },
    generation: 1,
    data: createEmptySyncData(),
    savedText: null,
    loading: false,
    loadingChanges: [],
    messages: [],
    expired: 0,
    loadedUserId: null,
    autoSave: false,
  };
  const host: StartupHost = {
    api: options.api ?? new VelmoraApi("https://service.test/", service.transport),
    store,
    cursorStorage: storage,
    session: () => state.session,
    generation: () => state.generation,
    data: () => state.data,
    install: (update, savedText) => {
      state.data = update(state.data);
      state.savedText = savedText;
    },
    setLoading: (loading) => {
      state.loading = loading;
      state.loadingChanges.push(loading);
    },
    showMessage: (text) => void state.messages.push(text),
    expireSession: () => {
      state.generation++;
      state.session = null;
      state.expired++;
    },
    loadedUserId: () => state.loadedUserId,
    markLoaded: (userId) => void (state.loadedUserId = userId),
    enableAutoSave: () => void (state.autoSave = true),
  };
  return { host, state, store, storage };
}

function todo(id: string, updatedAt: number, fields: Partial<Todo> = {}): Todo {
  return { id, name: id, updated_at: updatedAt, ...fields };
}

beforeEach(() => setClock(() => CLOCK));
afterEach(() => resetClock());

describe("outbox replay", () => {
  it("makes no upload when the outbox is empty", async () => {
    const service = new FakeService();
    const { host } = createHost(service);
    await runSync(host);
    expect(service.uploads()).toEqual([]);
    expect(service.requests).toHaveLength(7);
  });

  it("uploads two versions of one todo in one sync upload, older first, then clears the outbox", async () => {
    const service = new FakeService();
    const { host, store } = createHost(service);
    await queueOutboxItem("u1", "todos", "t1", todo("t1", 1, { name: "旧" }), store);
    await queueOutboxItem("u1", "todos", "t1", todo("t1", 2, { name: "新" }), store);
    await runSync(host);
    const uploads = service.uploads();
    expect(uploads.map((request) => request.path)).toEqual(["api/sync/upload"]);
    expect((uploads[0].options.body as { todos: Todo[] }).todos.map((record) => record.name)).toEqual(["旧", "新"]);
    expect(await store.loadOutbox("u1")).toEqual([]);
    expect(service.records("todos")).toEqual([todo("t1", 2, { name: "新" })]);
  });

  it("sends a plan and a water record with one goal and one water upload and no sync upload", async () => {
    const service = new FakeService();
    const { host, store } = createHost(service);
    await queueOutboxItem("u1", "plans", "p", { id: "p", updated_at: 1 }, store);
    await queueOutboxItem("u1", "water_records", "w", { id: "w", updated_at: 1 }, store);
    await runSync(host);
    expect(service.uploads().map((request) => request.path)).toEqual(["api/goal/sync-upload", "api/water/sync-upload"]);
  });

  it("keeps the whole outbox when a later upload fails, downloads nothing, and sends it all again next time", async () => {
    const service = new FakeService();
    const { host, store, state } = createHost(service);
    await queueOutboxItem("u1", "todos", "t", todo("t", 1), store);
    await queueOutboxItem("u1", "plans", "p", { id: "p", updated_at: 1 }, store);
    service.failures.set("api/goal/sync-upload", new ApiError("目标服务暂不可用", 503));

    const outcome = await runSync(host);
    expect(outcome.status).toBe("failed");
    expect(state.messages).toEqual(["目标服务暂不可用"]);
    expect(service.requests.map((request) => request.path)).toEqual(["api/sync/upload", "api/goal/sync-upload"]);
    expect(await store.loadOutbox("u1")).toHaveLength(2);

    service.failures.clear();
    service.requests.length = 0;
    await runSync(host);
    expect(service.uploads().map((request) => request.path)).toEqual(["api/sync/upload", "api/goal/sync-upload"]);
    expect(await store.loadOutbox("u1")).toEqual([]);
  });

  it("never loses an item queued while the replay is in flight", async () => {
    const service = new FakeService();
    const { host, store } = createHost(service);
    await queueOutboxItem("u1", "todos", "t1", todo("t1", 1), store);
    let queued = false;
    service.onRequest = async (request) => {
      if (request.path === "api/sync/upload" && !queued) {
        queued = true;
        // An action's upload failed while the replay was on the wire.
        await queueOutboxItem("u1", "todos", "t2", todo("t2", 2), store);
      }
    };
    await runSync(host);
    expect((await store.loadOutbox("u1")).map((item) => item.entityId)).toContain("t2");

    service.requests.length = 0;
    await runSync(host);
    expect(service.records("todos").map((record) => record.id).sort()).toEqual(["t1", "t2"]);
    expect(await store.loadOutbox("u1")).toEqual([]);
  });

  it("does not queue without a signed-in user", async () => {
    const { store } = createHost(new FakeService());
    await queueOutboxItem(null, "todos", "t", todo("t", 1), store);
    await queueOutboxItem("", "todos", "t", todo("t", 1), store);
    expect(await store.loadOutbox("")).toEqual([]);
  });
});

describe("incremental run", () => {
  it("downloads every domain without a cursor when none is stored, then from the stored cursors", async () => {
    const service = new FakeService();
    service.put("todos", todo("t1", 5));
    const { host, storage, state } = createHost(service);
    await runSync(host, { announce: false });
    const firstPaths = service.requests.map((request) => request.path);
    expect(firstPaths).toEqual([
      "api/sync/download",
      "api/task/sync-download",
      "api/todo/sync-download",
      "api/goal/sync-download",
      "api/water/sync-download",
      "api/weight/sync-download",
      "api/countdown/sync-download",
    ]);
    expect(state.data.todos).toEqual([todo("t1", 5)]);
    expect(loadSyncCursors("u1", storage)).toEqual({
      sync: 101, task: 101, todo: 101, goal: 101, water: 101, weight: 101, countdown: 101,
    });
    expect(state.messages).toEqual([]);
    expect(state.loadingChanges).toEqual([]);

    service.requests.length = 0;
    service.put("plans", { id: "p", updated_at: 9 });
    await runSync(host);
    expect(service.requests.map((request) => request.path)).toEqual(
      firstPaths.map((path) => `${path}?last_sync_time=101`),
    );
    expect(state.data.plans).toEqual([{ id: "p", updated_at: 9 }]);
    expect(state.messages).toEqual(["数据已同步"]);
  });

  it("names only the failed domain and advances the other six cursors", async () => {
    const service = new FakeService();
    const { host, storage, state } = createHost(service);
    saveSyncCursor("u1", "water", 50, storage);
    service.put("water_records", { id: "w", updated_at: 3 });
    service.put("countdowns", { id: "c", updated_at: 3 });
    service.failures.set("api/water/", new ApiError("请求失败 (500)", 500));
    const outcome = await runSync(host);
    expect(outcome.failedDomains).toEqual(["water"]);
    expect(state.messages).toEqual(["部分数据同步失败（water），下次将自动重试"]);
    expect(loadSyncCursors("u1", storage)).toEqual({
      sync: 102, task: 102, todo: 102, goal: 102, water: 50, weight: 102, countdown: 102,
    });
    expect(state.data.countdowns).toHaveLength(1);
    expect(state.data.water_records).toEqual([]);
  });

  it("uses the client's clock as cursor when an answer carries none", async () => {
    const service = new FakeService();
    const api = new VelmoraApi("https://s/", async (_base, path) => (path.startsWith("api/goal") ? { goals: [] } : { last_sync_timestamp: 7 }));
    const { host, storage } = createHost(service, { api });
    await runSync(host);
    expect(loadSyncCursors("u1", storage)).toMatchObject({ goal: CLOCK, sync: 7 });
  });

  it("merges downloads into the snapshot, where the later record wins", async () => {
    const service = new FakeService();
    const { host, store, state } = createHost(service);
    await store.saveSnapshot("u1", normalizeSyncData({ todos: [todo("a", 10, { name: "本地新" }), todo("b", 10)] }));
    service.put("todos", todo("a", 5, { name: "服务旧" }));
    service.put("todos", todo("b", 20, { name: "服务新" }));
    await runSync(host);
    const names = Object.fromEntries(state.data.todos.map((record) => [record.id, record.name]));
    expect(names).toEqual({ a: "本地新", b: "服务新" });
  });
});

describe("full run", () => {
  it("replaces the local document, resets every cursor and announces with the loading flag set meanwhile", async () => {
    const service = new FakeService();
    const { host, store, storage, state } = createHost(service);
    await store.saveSnapshot("u1", normalizeSyncData({ todos: [todo("local-only", 1)] }));
    saveSyncCursor("u1", "goal", 3, storage);
    service.put("goals", { id: "g", updated_at: 1 });
    const outcome = await runSync(host, { mode: "full" });
    expect(outcome.status).toBe("synced");
    expect(state.data.todos).toEqual([]);
    expect(state.data.goals).toEqual([{ id: "g", updated_at: 1 }]);
    expect(loadSyncCursors("u1", storage)).toEqual({
      sync: 101, task: 101, todo: 101, goal: 101, water: 101, weight: 101, countdown: 101,
    });
    expect(state.loadingChanges).toEqual([true, false]);
    expect(state.messages).toEqual(["数据已同步"]);
  });

  it("keeps a failed optional domain's local collections and cursor and says the sync was partial", async () => {
    const service = new FakeService();
    const { host, store, storage, state } = createHost(service);
    const localGoal = { id: "g", title: "考研", updated_at: 4 };
    const localPlan = { id: "p", updated_at: 4 };
    await store.saveSnapshot("u1", normalizeSyncData({ goals: [localGoal], plans: [localPlan], todos: [todo("t", 1)] }));
    resetSyncCursors("u1", 40, storage);
    service.put("todos", todo("t", 2));
    service.failures.set("api/goal/", new ApiError("网络请求失败: timeout", 0));

    const outcome = await runSync(host, { mode: "full" });
    expect(outcome.failedDomains).toEqual(["goal"]);
    expect(state.data.goals).toEqual([localGoal]);
    expect(state.data.plans).toEqual([localPlan]);
    expect(state.data.todos).toEqual([todo("t", 2)]);
    expect(loadSyncCursors("u1", storage)).toMatchObject({ goal: 40, sync: 101, todo: 101 });
    expect(state.messages).toEqual(["部分数据同步失败（goal），下次将自动重试"]);
  });

  it("stops with the message when a required download fails and leaves the document as it was", async () => {
    const service = new FakeService();
    const { host, state, storage } = createHost(service);
    const before = normalizeSyncData({ todos: [todo("kept", 1)] });
    state.data = before;
    resetSyncCursors("u1", 40, storage);
    service.failures.set("api/todo/", new ApiError("待办服务维护中", 503));
    const outcome = await runSync(host, { mode: "full" });
    expect(outcome.status).toBe("failed");
    expect(state.data).toBe(before);
    expect(state.messages).toEqual(["待办服务维护中"]);
    expect(state.loadingChanges).toEqual([true, false]);
    expect(loadSyncCursors("u1", storage).todo).toBe(40);
  });

  it("falls back to the generic message for a failure without text", async () => {
    const service = new FakeService();
    const { host, state } = createHost(service);
    service.failures.set("api/sync/download", new ApiError("", 0));
    await runSync(host, { mode: "full" });
    expect(state.messages).toEqual(["同步失败"]);
  });
});

describe("expired sign-in", () => {
  it.each([
    ["a browser 401", { mode: "incremental" as const }],
    ["a browser 401 in a full run", { mode: "full" as const }],
  ])("%s signs the user out", async (_name, options) => {
    const service = new FakeService();
    const { host, state } = createHost(service);
    service.failures.set("api/", new ApiError("登录已过期", 401));
    const outcome = await runSync(host, options);
    expect(outcome.status).toBe("failed");
    expect(state.expired).toBe(1);
    expect(state.messages).toEqual(["登录已过期，请重新登录"]);
    expect(state.loading).toBe(false);
  });

  it("signs the user out when the host relay reports a 401 answer", async () => {
    const service = new FakeService();
    const relay = hostTransport(async () => {
      throw "令牌无效 (401)";
    });
    const { host, state } = createHost(service, { api: new VelmoraApi("https://s/", relay) });
    await runSync(host);
    expect(state.expired).toBe(1);
    expect(state.messages).toEqual(["登录已过期，请重新登录"]);
  });

  it("does not sign out for other relay failures", async () => {
    const service = new FakeService();
    const relay = hostTransport(async () => {
      throw "网络请求失败: Could not resolve host";
    });
    const { host, state } = createHost(service, { api: new VelmoraApi("https://s/", relay) });
    await runSync(host, { mode: "full" });
    expect(state.expired).toBe(0);
    expect(state.messages).toEqual(["网络请求失败: Could not resolve host"]);
  });
});

describe("runs that overlap other changes", () => {
  it("saves the result of a run overtaken by a sign-out but neither shows nor announces it", async () => {
    const service = new FakeService();
    const { host, state, store, storage } = createHost(service);
    service.put("todos", todo("t", 1));
    service.onRequest = () => {
      state.generation++;
      state.session = null;
    };
    const outcome = await runSync(host, { mode: "full" });
    expect(outcome).toMatchObject({ status: "synced", current: false });
    expect((await store.loadSnapshot("u1"))?.todos).toEqual([todo("t", 1)]);
    expect(state.data.todos).toEqual([]);
    expect(state.messages).toEqual([]);
    expect(loadSyncCursors("u1", storage)).toEqual({});
    expect(state.loadingChanges).toEqual([true]);
  });

  it("drops the failure of a stale run silently", async () => {
    const service = new FakeService();
    const { host, state } = createHost(service);
    service.onRequest = () => {
      state.generation++;
      throw new ApiError("登录已过期", 401);
    };
    await runSync(host);
    expect(state.messages).toEqual([]);
    expect(state.expired).toBe(0);
  });

  it("keeps records changed in memory while the run was in flight", async () => {
    const service = new FakeService();
    const { host, state } = createHost(service);
    const untouched = todo("old", 1);
    const edited = todo("edited", 1, { name: "改前" });
    state.data = normalizeSyncData({ todos: [edited, untouched] });
    service.put("todos", todo("remote", 3));
    service.put("todos", edited);
    service.onRequest = (request) => {
      if (request.path !== "api/todo/sync-download") return;
      // The user edits one todo and creates another while the downloads run.
      state.data = {
        ...state.data,
        todos: [todo("new", CLOCK), { ...edited, name: "改后", updated_at: CLOCK }, untouched],
      };
    };
    await runSync(host, { mode: "full" });
    const names = Object.fromEntries(state.data.todos.map((record) => [record.id, record.name]));
    expect(names).toEqual({ new: "new", edited: "改后", remote: "remote" });
    // What was saved is the run's own result, so automatic saving writes the re-applied document.
    expect(state.savedText).not.toBe(JSON.stringify(state.data));
  });

  it("moves no cursor when the snapshot could not be saved", async () => {
    const service = new FakeService();
    const storage = createMemoryStorage();
    const failing = createBrowserLocalStore(() => storage);
    failing.saveSnapshot = async () => {
      throw "快照保存失败: disk full";
    };
    const { host, state } = createHost(service, { store: failing });
    host.cursorStorage = storage;
    saveSyncCursor("u1", "sync", 5, storage);
    await runSync(host);
    expect(loadSyncCursors("u1", storage)).toEqual({ sync: 5 });
    expect(state.messages).toEqual(["快照保存失败: disk full"]);
  });
});

describe("cross-day check", () => {
  it.each<[string, Partial<Todo>, boolean]>([
    ["a range with an end date", { repeat_type: "cross_day_smart", schedule_mode: "range", end_date: 1 }, false],
    ["a range without an end date", { repeat_type: "CROSS_DAY_SMART", schedule_mode: "RANGE", end_date: null }, true],
    ["a date-mode cross-day todo", { repeat_type: "CROSS_DAY_CUSTOM", end_date: 1 }, true],
    ["a deleted one", { repeat_type: "CROSS_DAY_CUSTOM", status: "DELETED" }, false],
    ["a tombstone", { repeat_type: "CROSS_DAY_CUSTOM", status: "permanently_deleted" }, false],
    ["an abandoned one", { repeat_type: "CROSS_DAY_CUSTOM", status: "ABANDONED" }, true],
    ["a daily todo", { repeat_type: "DAILY" }, false],
  ])("%s", (_name, fields, incomplete) => {
    expect(hasIncompleteCrossDayTodos({ todos: [todo("x", 1, fields)] })).toBe(incomplete);
  });

  it("marks a complete snapshot with 4 and removes the mark from an incomplete one", async () => {
    const service = new FakeService();
    const { host, store, state } = createHost(service);
    await runSync(host);
    expect((await store.loadSnapshot("u1"))?.local_snapshot_schema_version).toBe(4);

    service.put("todos", todo("x", 2, { repeat_type: "CROSS_DAY_SMART" }));
    await runSync(host);
    expect((await store.loadSnapshot("u1"))?.local_snapshot_schema_version).toBeUndefined();
    expect(state.messages.at(-1)).toBe("部分跨天待办缺少结束日期，请先在移动端同步一次，桌面端会自动恢复连续展示");
  });
});

describe("start-up step", () => {
  it("shows a marked snapshot before any network answer, then syncs silently", async () => {
    const service = new FakeService();
    const { host, store, state } = createHost(service);
    const snapshot = normalizeSyncData({ todos: [todo("t", 1)], local_snapshot_schema_version: 4 });
    await store.saveSnapshot("u1", snapshot);
    const seenAtFirstRequest: unknown[] = [];
    service.onRequest = () => void seenAtFirstRequest.push(state.data.todos.map((record) => record.id));

    const outcome = await runStartupStep(host);
    expect(outcome?.status).toBe("synced");
    expect(seenAtFirstRequest[0]).toEqual(["t"]);
    expect(state.autoSave).toBe(true);
    expect(state.loadedUserId).toBe("u1");
    expect(state.messages).toEqual([]);
    expect(state.loadingChanges).toEqual([]);
    expect(service.requests[0].path).toBe("api/sync/download");
    expect(await runStartupStep(host)).toBeNull();
  });

  it.each([
    ["no marker", { todos: [todo("t", 1)] }],
    ["another marker", { todos: [todo("t", 1)], local_snapshot_schema_version: 3 }],
    [
      "the marker but a cross-day todo without an end date",
      { todos: [todo("t", 1, { repeat_type: "CROSS_DAY_SMART", schedule_mode: "RANGE" })], local_snapshot_schema_version: 4 },
    ],
  ])("runs an announced full sync for a snapshot with %s", async (_name, stored) => {
    const service = new FakeService();
    const { host, store, state } = createHost(service);
    await store.saveSnapshot("u1", normalizeSyncData(stored));
    service.onRequest = () => {
      expect(state.data.todos).toEqual([]);
    };
    await runStartupStep(host);
    expect(state.loadingChanges).toEqual([true, false]);
    expect(state.messages).toEqual(["数据已同步"]);
  });

  it("counts a failing snapshot load as no snapshot", async () => {
    const service = new FakeService();
    const storage = createMemoryStorage();
    const store = createBrowserLocalStore(() => storage);
    store.loadSnapshot = async () => {
      throw "读取失败";
    };
    const { host, state } = createHost(service, { store });
    await runStartupStep(host);
    expect(state.loadingChanges).toEqual([true, false]);
  });
});

describe("automatic snapshot saving", () => {
  it("writes only when the text changed and retries after a failed write", async () => {
    const writes: string[] = [];
    let fail = false;
    const store = {
      saveSnapshot: async (_userId: string, _data: SyncData, text?: string) => {
        if (fail) throw "写入失败";
        writes.push(text ?? "");
      },
    } as LocalStore;
    const saved = { current: null as string | null };
    const document = normalizeSyncData({ todos: [todo("a", 1)] });

    expect(await autoSaveSnapshot(store, "u1", document, saved)).toBe(true);
    expect(await autoSaveSnapshot(store, "u1", normalizeSyncData({ todos: [todo("a", 1)] }), saved)).toBe(false);
    expect(writes).toEqual([JSON.stringify(document)]);

    fail = true;
    const changed = normalizeSyncData({ todos: [todo("a", 2)] });
    expect(await autoSaveSnapshot(store, "u1", changed, saved)).toBe(false);
    expect(saved.current).toBeNull();
    fail = false;
    expect(await autoSaveSnapshot(store, "u1", changed, saved)).toBe(true);
    expect(writes).toHaveLength(2);
  });
});

describe("reapplyLocalChanges", () => {
  it("returns the result itself when nothing changed in memory", () => {
    const base = normalizeSyncData({ todos: [todo("a", 1)] });
    const result = normalizeSyncData({ todos: [todo("b", 1)] });
    expect(reapplyLocalChanges(result, base, base)).toBe(result);
    expect(reapplyLocalChanges(result, base, { ...base })).toBe(result);
  });

  it("lets a later service copy win over an older local edit", () => {
    const original = todo("a", 1);
    const base = normalizeSyncData({ todos: [original] });
    const current = normalizeSyncData({ todos: [{ ...original, name: "本地", updated_at: 5 }] });
    const result = normalizeSyncData({ todos: [todo("a", 9, { name: "服务" })] });
    expect(reapplyLocalChanges(result, base, current).todos).toEqual([todo("a", 9, { name: "服务" })]);
  });
});
