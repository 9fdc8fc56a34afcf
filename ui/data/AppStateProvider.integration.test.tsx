// @vitest-environment jsdom
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { userStorageId, type AuthAccount } from "./account";
import { VelmoraApi } from "./api";
import { fetchTransport } from "./transport";
import { AppStateProvider, useAppState, type AppStore } from "./AppStateProvider";
import { AUTH_STORAGE_KEY } from "./authStorage";
import type { EntityRecord, SyncData } from "../model/entities";
import { createBrowserLocalStore, type LocalStore } from "./localStore";
import { readSignInCode, startServer, type RunningServer } from "./referenceServer";
import { createMemoryStorage, type KeyValueStorage } from "./webStorage";

// The store against the real reference service: signing in through the store's own e-mail flow,
// acting through its actions, and checking what reached the service.

const SERVER_BINARY = process.env.VELMORA_SERVER_BINARY;
const suite = SERVER_BINARY ? describe : describe.skip;

interface Client {
  store: () => AppStore;
  local: LocalStore;
  storage: KeyValueStorage;
}

function mountClient(base: string, account?: AuthAccount): Client {
  const storage = createMemoryStorage(account ? { [AUTH_STORAGE_KEY]: JSON.stringify(account) } : {});
  const local = createBrowserLocalStore(() => storage);
  let latest: AppStore | null = null;
  function Probe() {
    latest = useAppState();
    return null;
  }
  render(
    <AppStateProvider
      api={new VelmoraApi(base, fetchTransport())}
      apiBase={base}
      store={local}
      storage={storage}
      confirm={() => true}
      initialPath="/app/tasks"
    >
      <Probe />
    </AppStateProvider>,
  );
  return {
    local,
    storage,
    store: () => {
      if (!latest) throw new Error("not rendered");
      return latest;
    },
  };
}

/** Waits until the client's start-up sync (or any sync) has settled with the given message. */
async function settled(client: Client, message = "数据已同步") {
  await waitFor(() => expect(client.store().state.ui.message).toBe(message), { timeout: 10_000 });
  await waitFor(() => expect(client.store().state.ui.loading).toBe(false));
}

const ids = (records: readonly EntityRecord[]) => records.map((record) => record.id).sort();
const byName = (records: readonly EntityRecord[], name: string) => records.find((record) => record.name === name);

suite(
  SERVER_BINARY
    ? "store against velmora-server"
    : "store against velmora-server (skipped: set VELMORA_SERVER_BINARY to the server binary to run)",
  () => {
    let directory = "";
    let server: RunningServer;

    beforeAll(async () => {
      directory = mkdtempSync(join(tmpdir(), "velmora-store-"));
      server = await startServer(SERVER_BINARY as string, directory);
    }, 20_000);

    afterAll(async () => {
      await server?.stop();
      if (directory) rmSync(directory, { recursive: true, force: true });
    });

    afterEach(() => cleanup());

    /** Signs in through the store's e-mail flow (the new address is confirmed) and waits for the first sync. */
    async function signInClient(email: string): Promise<Client> {
      const client = mountClient(server.base);
      act(() => client.store().actions.setLoginEmail(email));
      await act(async () => client.store().actions.sendCode());
      expect(client.store().state.ui.codeCooldown).toBe(60);
      const code = await readSignInCode(directory, email);
      act(() => client.store().actions.setLoginCode(code));
      await act(async () => client.store().actions.login());
      expect(client.store().state.auth?.token).toBeTruthy();
      await settled(client);
      return client;
    }

    async function onService(client: Client): Promise<SyncData> {
      const token = client.store().state.auth?.token as string;
      return (await new VelmoraApi(server.base, fetchTransport()).downloadAllDomains(token)).data;
    }

    it("signs in by e-mail code and uploads what the actions make", async () => {
      const client = await signInClient("store-actions@example.com");
      const { actions } = client.store();
      await act(async () => actions.saveTaskList({ name: "生活", type: "NORMAL", icon: "" }));
      await act(async () => actions.saveTaskList({ name: "工作", type: "TODO", icon: "" }));
      await act(async () => actions.createGoalTaskList("读书", ""));
      const lists = client.store().state.data.task_lists;
      const life = byName(lists, "生活")!;
      const work = byName(lists, "工作")!;
      await act(async () => actions.saveEvent({ name: "喝水", task_list_id: life.id }, []));
      await act(async () => actions.quickCreateTodo(work.id, "买牛奶"));
      const group = client.store().state.data.plan_groups[0];
      await act(async () => actions.savePlan({ id: "plan-1", plan_group_id: group.id, name: "每天读书", record_type: "CHECK_IN" }));
      await act(async () => actions.checkInPlan({ id: "plan-1" }, 1));
      expect(client.store().state.ui.message).toBe("记录成功");

      const remote = await onService(client);
      const local = client.store().state.data;
      for (const key of ["task_lists", "task_items", "focus_items", "todos", "goals", "plan_groups", "plans", "plan_completion_records"] as const) {
        expect(ids(remote[key]), key).toEqual(ids(local[key]));
      }
      expect(byName(remote.plans, "每天读书")).toMatchObject({ total_completed_count: 1 });
      expect(await client.local.loadOutbox(userStorageId(client.store().state.auth?.user))).toEqual([]);
    }, 30_000);

    it("keeps changes in the outbox while the service is down and sends them with the next sync", async () => {
      const client = await signInClient("store-offline@example.com");
      const userId = userStorageId(client.store().state.auth?.user);
      await act(async () => client.store().actions.saveTaskList({ name: "待办", type: "TODO", icon: "" }));
      const listId = client.store().state.data.task_lists[0].id;

      await server.stop();
      await act(async () => client.store().actions.quickCreateTodo(listId, "离线记下的"));
      expect(client.store().state.ui.message).toMatch(/^已保存本地，稍后同步：/);
      expect(byName(client.store().state.data.todos, "离线记下的")).toBeDefined();
      expect((await client.local.loadOutbox(userId)).map((item) => item.entity)).toEqual(["todos"]);

      server = await startServer(SERVER_BINARY as string, directory, server.port);
      await act(async () => client.store().actions.loadData());
      await settled(client);
      expect(await client.local.loadOutbox(userId)).toEqual([]);
      expect(byName((await onService(client)).todos, "离线记下的")).toBeDefined();
      expect(byName(client.store().state.data.todos, "离线记下的")).toBeDefined();
    }, 30_000);

    it("brings two stores of one user to the same document", async () => {
      const first = await signInClient("store-two@example.com");
      const second = mountClient(server.base, first.store().state.auth as AuthAccount);
      await settled(second);

      await act(async () => first.store().actions.saveTaskList({ name: "共同清单", type: "TODO", icon: "" }));
      const listId = first.store().state.data.task_lists[0].id;
      await act(async () => first.store().actions.quickCreateTodo(listId, "第一台"));
      await act(async () => second.store().actions.loadData());
      await settled(second);
      await act(async () => second.store().actions.quickCreateTodo(listId, "第二台"));
      const shared = byName(second.store().state.data.todos, "第一台")!;
      await act(async () => second.store().actions.toggleTodo(shared.id));
      await act(async () => first.store().actions.loadData());
      await settled(first);

      for (const key of ["task_lists", "todos"] as const) {
        expect(first.store().state.data[key]).toEqual(expect.arrayContaining(second.store().state.data[key]));
        expect(ids(first.store().state.data[key])).toEqual(ids(second.store().state.data[key]));
      }
      expect(byName(first.store().state.data.todos, "第一台")).toMatchObject({ is_completed: true });
    }, 30_000);
  },
);
