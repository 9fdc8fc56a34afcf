// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./apiError";
import type { DomainAnswer, FullDownload } from "./downloads";
import type { SyncDomain } from "./syncContract";
import { AppStateProvider, useAppState, type AppStore, type StoreApi } from "./AppStateProvider";
import { AUTH_STORAGE_KEY } from "./authStorage";
import type { SyncData } from "../model/entities";
import type { LocalStore } from "./localStore";
import type { OutboxItem } from "./outbox";
import { SYNC_CURSORS_KEY_PREFIX } from "./syncCursors";
import { createEmptySyncData, normalizeSyncData } from "./syncDocument";
import { UI_PREFS_KEY } from "./uiPrefs";
import { createMemoryStorage, type KeyValueStorage } from "./webStorage";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const ACCOUNT = { token: "tok", user: { id: "u1", email: "a@b.c" } };

/** A promise with its resolve and reject handles, to hold a request open. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function fakeStore(snapshot: SyncData | null = null) {
  const snapshots = new Map<string, SyncData>();
  if (snapshot) snapshots.set("u1", snapshot);
  const outbox: OutboxItem[] = [];
  const store: LocalStore & { outbox: OutboxItem[]; snapshots: Map<string, SyncData>; failQueue?: Error } = {
    outbox,
    snapshots,
    loadSnapshot: vi.fn(async (userId: string) => snapshots.get(userId) ?? null),
    saveSnapshot: vi.fn(async (userId: string, data: SyncData) => void snapshots.set(userId, data)),
    queueMutation: vi.fn(async (_userId: string, item: OutboxItem) => {
      if (store.failQueue) throw store.failQueue;
      outbox.push(item);
    }),
    loadOutbox: vi.fn(async () => [...outbox]),
    clearOutbox: vi.fn(async () => void outbox.splice(0)),
  };
  return store;
}

function fakeApi(answers: Partial<Record<SyncDomain, DomainAnswer>> = {}) {
  const api = {
    setBaseUrl: vi.fn(),
    sendEmailCode: vi.fn(async () => ({ is_new_email: false })),
    emailLogin: vi.fn(async () => ACCOUNT),
    createWeChatQrSession: vi.fn(async () => ({ session_id: "s" })),
    getWeChatQrSession: vi.fn(async () => ({ status: "waiting" })),
    uploadSync: vi.fn(async (_token: string, _body: unknown) => {}),
    uploadGoalData: vi.fn(async () => {}),
    uploadCountdowns: vi.fn(async () => {}),
    uploadWaterData: vi.fn(async () => {}),
    uploadWeightData: vi.fn(async () => {}),
    updateTodo: vi.fn(async () => {}),
    downloadDomain: vi.fn(async (_token: string, domain: SyncDomain) => answers[domain] ?? { last_sync_timestamp: 1 }),
    downloadAllDomains: vi.fn(async (): Promise<FullDownload> => ({
      data: normalizeSyncData({ ...answers.sync, ...answers.task, ...answers.todo }),
      failures: [],
    })),
  };
  return api satisfies StoreApi;
}

interface Mounted {
  store: () => AppStore;
}

function mount(options: { api?: StoreApi; store?: LocalStore; storage?: KeyValueStorage; confirm?: (text: string) => boolean; path?: string } = {}): Mounted {
  let latest: AppStore | null = null;
  function Probe() {
    latest = useAppState();
    return null;
  }
  render(
    <AppStateProvider
      api={options.api ?? fakeApi()}
      store={options.store ?? fakeStore()}
      storage={options.storage ?? createMemoryStorage()}
      confirm={options.confirm}
      initialPath={options.path ?? "/app/tasks"}
      apiBase="http://service/"
    >
      <Probe />
    </AppStateProvider>,
  );
  return {
    store: () => {
      if (!latest) throw new Error("not rendered");
      return latest;
    },
  };
}

function signedInStorage(extra: Record<string, string> = {}) {
  return createMemoryStorage({ [AUTH_STORAGE_KEY]: JSON.stringify(ACCOUNT), ...extra });
}

const markedSnapshot = (fields: Partial<SyncData>) => normalizeSyncData({ ...fields, local_snapshot_schema_version: 4 });

describe("useAppState", () => {
  it("fails outside the provider", () => {
    function Orphan() {
      useAppState();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Orphan />)).toThrow("useAppState must be used inside AppStateProvider");
  });
});

describe("messages", () => {
  it("clear a text after 3,200 ms unless another replaced it", () => {
    vi.useFakeTimers();
    const app = mount();
    act(() => app.store().actions.setMessage("第一条"));
    act(() => void vi.advanceTimersByTime(3_000));
    act(() => app.store().actions.setMessage("第二条"));
    act(() => void vi.advanceTimersByTime(1_000));
    expect(app.store().state.ui.message).toBe("第二条");
    act(() => void vi.advanceTimersByTime(2_200));
    expect(app.store().state.ui.message).toBe("");
  });
});

describe("start-up", () => {
  it("shows a marked snapshot before any answer, then syncs silently", async () => {
    const download = deferred<DomainAnswer>();
    const api = fakeApi();
    api.downloadDomain.mockImplementation(async (_token, domain) =>
      domain === "task" ? download.promise : { last_sync_timestamp: 5 },
    );
    const store = fakeStore(markedSnapshot({ task_lists: [{ id: "L", name: "生活", updated_at: 1 }] }));
    const app = mount({ api, store, storage: signedInStorage() });
    await waitFor(() => expect(app.store().state.data.task_lists.map((list) => list.id)).toEqual(["L"]));
    expect(app.store().state.ui.selectedTaskListId).toBe("L");
    await act(async () => download.resolve({ task_lists: [{ id: "M", name: "工作", updated_at: 2 }], last_sync_timestamp: 5 }));
    await waitFor(() => expect(app.store().state.data.task_lists.map((list) => list.id).sort()).toEqual(["L", "M"]));
    expect(api.downloadAllDomains).not.toHaveBeenCalled();
    expect(app.store().state.ui.message).toBe("");
  });

  it("runs an announced full sync with the loading bar when the snapshot may not be shown", async () => {
    const download = deferred<FullDownload>();
    const api = fakeApi();
    api.downloadAllDomains.mockImplementation(() => download.promise);
    const app = mount({ api, store: fakeStore(normalizeSyncData({ task_lists: [{ id: "old" }] })), storage: signedInStorage() });
    await waitFor(() => expect(app.store().state.ui.loading).toBe(true));
    expect(app.store().state.data.task_lists).toEqual([]);
    await act(async () => download.resolve({ data: normalizeSyncData({ task_lists: [{ id: "L", updated_at: 3 }] }), failures: [] }));
    await waitFor(() => expect(app.store().state.ui.message).toBe("数据已同步"));
    expect(app.store().state.ui.loading).toBe(false);
    expect(app.store().state.data.task_lists.map((list) => list.id)).toEqual(["L"]);
  });

  it("saves every later change of the document as the snapshot", async () => {
    const store = fakeStore(markedSnapshot({ todos: [{ id: "t", name: "买菜", updated_at: 1 }] }));
    const app = mount({ store, storage: signedInStorage() });
    await waitFor(() => expect(app.store().state.data.todos).toHaveLength(1));
    await waitFor(() => expect(store.loadOutbox).toHaveBeenCalled());
    await act(async () => app.store().actions.toggleTodo("t"));
    await waitFor(() => expect(store.snapshots.get("u1")?.todos[0]?.is_completed).toBe(true));
  });
});

describe("data actions", () => {
  async function signedIn(fields: Partial<SyncData>, api = fakeApi(), store = fakeStore(markedSnapshot(fields))) {
    const app = mount({ api, store, storage: signedInStorage() });
    await waitFor(() => expect(store.loadOutbox).toHaveBeenCalled());
    await waitFor(() => expect(app.store().state.ui.loading).toBe(false));
    return { app, api, store };
  }

  it("keep a change made offline, queue it and say why", async () => {
    const api = fakeApi();
    api.updateTodo.mockRejectedValue(new ApiError("网络不可用"));
    const { app, store } = await signedIn({ todos: [{ id: "t", name: "买菜", updated_at: 1 }] }, api);
    await act(async () => app.store().actions.toggleTodo("t"));
    expect(app.store().state.data.todos[0]).toMatchObject({ id: "t", is_completed: true });
    expect(store.outbox.map((item) => [item.entity, item.entityId, item.op])).toEqual([["todos", "t", "upsert"]]);
    expect(store.outbox[0].payload).toMatchObject({ is_completed: true });
    expect(app.store().state.ui.message).toBe("已保存本地，稍后同步：网络不可用");
  });

  it("say the change is only in memory when the outbox cannot take it", async () => {
    const api = fakeApi();
    api.updateTodo.mockRejectedValue(new ApiError("网络不可用"));
    const store = fakeStore(markedSnapshot({ todos: [{ id: "t", name: "买菜", updated_at: 1 }] }));
    const { app } = await signedIn({}, api, store);
    store.failQueue = new Error("写入失败");
    await act(async () => app.store().actions.toggleTodo("t"));
    expect(app.store().state.ui.message).toBe("上传失败且未能写入本地同步队列，更改目前只保存在内存中：写入失败");
  });

  it("restore from the archive at once and queue every restored record when the goal upload fails", async () => {
    const api = fakeApi();
    api.uploadGoalData.mockRejectedValue(new ApiError("服务维护中"));
    const { app, store } = await signedIn(
      {
        task_lists: [{ id: "G", type: "GOAL", status: "paused", updated_at: 1 }],
        goals: [{ id: "g", task_list_id: "G", status: "paused", updated_at: 1 }],
      },
      api,
    );
    await act(async () => app.store().actions.restoreArchivedItem("G", "goal_task_list"));
    expect(app.store().state.data.task_lists[0].status).toBe("active");
    expect(api.uploadSync.mock.calls[0][1]).toEqual({ task_lists: [app.store().state.data.task_lists[0]] });
    expect(store.outbox.map((item) => [item.entity, item.entityId])).toEqual([
      ["task_lists", "G"],
      ["goals", "g"],
    ]);
    expect(app.store().state.ui.message).toBe("已恢复到本地，稍后同步：服务维护中");
  });

  it("clear the expired trash when asked and say so", async () => {
    const expired = Date.now() - 31 * 86_400_000;
    const { app, api } = await signedIn({
      todos: [
        { id: "old", status: "deleted", updated_at: expired },
        { id: "recent", status: "deleted", updated_at: Date.now() - 86_400_000 },
      ],
    });
    await act(async () => app.store().actions.cleanupExpiredTrash());
    const todo = (id: string) => app.store().state.data.todos.find((candidate) => candidate.id === id);
    expect([todo("old")?.status, todo("recent")?.status]).toEqual(["permanently_deleted", "deleted"]);
    expect(api.uploadSync.mock.calls.map((call) => call[1])).toEqual([{ todos: [todo("old")] }]);
    expect(app.store().state.ui.message).toBe("已自动清理超过30天的项目");
  });

  it("show the loading bar while a busy action uploads", async () => {
    const upload = deferred<void>();
    const api = fakeApi();
    const { app } = await signedIn({}, api);
    api.uploadSync.mockImplementation(() => upload.promise);
    let saving: Promise<void> = Promise.resolve();
    act(() => {
      saving = app.store().actions.saveTaskList({ name: "新清单", type: "TODO" });
    });
    expect(app.store().state.ui.loading).toBe(true);
    expect(app.store().state.data.task_lists[0].name).toBe("新清单");
    await act(async () => {
      upload.resolve();
      await saving;
    });
    expect(app.store().state.ui.loading).toBe(false);
    expect(app.store().state.ui.message).toBe("待办清单已创建");
    expect(api.uploadSync.mock.calls[0][1]).toEqual({ task_lists: [app.store().state.data.task_lists[0]] });
  });

  it("show a form's refusal and change nothing", async () => {
    const { app, api } = await signedIn({});
    await act(async () => app.store().actions.saveTodo({ name: "" }));
    expect(app.store().state.ui.message).toBe("请填写待办名称");
    expect(api.uploadSync).not.toHaveBeenCalled();
  });

  it("do nothing without a signed-in token", async () => {
    const api = fakeApi();
    const app = mount({ api });
    await act(async () => app.store().actions.quickCreateTodo("L", "买菜"));
    expect(app.store().state.data.todos).toEqual([]);
    expect(api.uploadSync).not.toHaveBeenCalled();
  });

  it("keep changes made while a sync run is in flight", async () => {
    const { app, api } = await signedIn({ todos: [{ id: "t", name: "买菜", updated_at: 1 }] });
    const download = deferred<FullDownload>();
    api.downloadAllDomains.mockImplementation(() => download.promise);
    let syncing: Promise<void> = Promise.resolve();
    act(() => {
      syncing = app.store().actions.loadData();
    });
    await act(async () => app.store().actions.quickCreateTodo("L", "新待办"));
    await act(async () => {
      download.resolve({ data: normalizeSyncData({ todos: [{ id: "t", name: "买菜", updated_at: 1 }, { id: "remote", updated_at: 2 }] }), failures: [] });
      await syncing;
    });
    expect(app.store().state.data.todos.map((todo) => todo.name ?? todo.id).sort()).toEqual(["remote", "买菜", "新待办"]);
  });
});

describe("account and view state", () => {
  it("signs in by e-mail code, stores the account and starts the user's sync", async () => {
    const store = fakeStore();
    const storage = createMemoryStorage();
    const app = mount({ store, storage });
    act(() => {
      app.store().actions.setLoginEmail("a@b.c");
      app.store().actions.setLoginCode("123456");
    });
    await act(async () => app.store().actions.login());
    expect(app.store().state.auth).toEqual(ACCOUNT);
    expect(JSON.parse(storage.getItem(AUTH_STORAGE_KEY) ?? "null")).toEqual(ACCOUNT);
    await waitFor(() => expect(store.loadSnapshot).toHaveBeenCalledWith("u1"));
  });

  it("starts the code cooldown after a send", async () => {
    vi.useFakeTimers();
    const app = mount();
    act(() => app.store().actions.setLoginEmail("a@b.c"));
    await act(async () => app.store().actions.sendCode());
    expect(app.store().state.ui.codeCooldown).toBe(60);
    expect(app.store().state.pendingEmail).toBe("a@b.c");
    act(() => void vi.advanceTimersByTime(2_000));
    expect(app.store().state.ui.codeCooldown).toBe(58);
  });

  it("signs out: account and cursors gone, typed address kept", async () => {
    const storage = signedInStorage({ [`${SYNC_CURSORS_KEY_PREFIX}u1`]: '{"sync":5}' });
    const store = fakeStore(markedSnapshot({ task_lists: [{ id: "L" }] }));
    const app = mount({ store, storage });
    await waitFor(() => expect(store.loadOutbox).toHaveBeenCalled());
    act(() => app.store().actions.setLoginEmail("a@b.c"));
    act(() => app.store().actions.logout());
    const { state } = app.store();
    expect(state.auth).toBeNull();
    expect(state.data).toEqual(createEmptySyncData());
    expect(state.loginEmail).toBe("a@b.c");
    expect(storage.getItem(AUTH_STORAGE_KEY)).toBeNull();
    expect(storage.getItem(`${SYNC_CURSORS_KEY_PREFIX}u1`)).toBeNull();
  });

  it("keeps the todo view preference when the Tasks page resets the view", () => {
    const storage = createMemoryStorage({ [UI_PREFS_KEY]: JSON.stringify({ todoViewMode: "quadrant", viewMode: "day" }) });
    const app = mount({ storage, path: "/app/today" });
    expect(app.store().state.ui).toMatchObject({ todoViewMode: "quadrant", viewMode: "day", nav: "today" });
    act(() => app.store().actions.setViewMode("month"));
    act(() => app.store().actions.setNav("tasks"));
    expect(app.store().state.ui.todoViewMode).toBe("list");
    expect(JSON.parse(storage.getItem(UI_PREFS_KEY) ?? "{}")).toEqual({ todoViewMode: "quadrant", viewMode: "month" });
  });

  it("opens the event dialog with the event's properties as drafts and empties them on close", async () => {
    const store = fakeStore(markedSnapshot({ focus_items: [{ id: "e", dynamic_properties: '[{"id":"p","name":"数量"}]' }] }));
    const app = mount({ store, storage: signedInStorage() });
    await waitFor(() => expect(app.store().state.data.focus_items).toHaveLength(1));
    act(() => app.store().actions.openEventModal("e"));
    expect(app.store().state.ui.modal).toEqual({ type: "event", eventId: "e" });
    expect(app.store().state.draftProperties.map((property) => property.id)).toEqual(["p"]);
    act(() => app.store().actions.closeModal());
    expect(app.store().state.draftProperties).toEqual([]);
    expect(app.store().state.ui.modal).toEqual({ type: null });
  });
});
