// @vitest-environment jsdom
import { act, cleanup, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { AUTH_STORAGE_KEY } from "../data/authStorage";
import type { HostEventMessage } from "../host/runtime";
import { fakeApi, renderApp, signedInStorage } from "./storeTestKit";

interface FakeHostWindow {
  webkit?: { messageHandlers: Record<string, { postMessage: (message: string) => Promise<string> }> };
  __velmoraHost?: { dispatch(message: HostEventMessage): void };
}
const host = window as unknown as FakeHostWindow;

// The shell runs as inside the desktop host: commands answer null, events come through the
// dispatcher the runtime installs.
beforeAll(() => {
  const answer = { postMessage: async () => "null" };
  host.webkit = { messageHandlers: { velmoraCommand: answer, velmoraShell: answer } };
});
afterAll(() => {
  delete host.webkit;
});
afterEach(cleanup);

const DOC = { task_lists: [{ id: "l1", name: "好好工作", type: "NORMAL", status: "active" }] };

async function signedInShell() {
  const api = fakeApi(DOC);
  const mounted = renderApp({ path: "/app/tasks", api, storage: signedInStorage() });
  await screen.findByRole("heading", { name: "事项" }, { timeout: 5_000 });
  await screen.findByText("好好工作", { selector: ".task-list-entry-name" });
  await waitFor(() => expect(host.__velmoraHost).toBeDefined());
  return { ...mounted, api };
}

function trayAction(payload: unknown) {
  act(() => host.__velmoraHost?.dispatch({ event: "tray-action", payload }));
}

describe("ProtectedShell and the tray's requests", { timeout: 20_000 }, () => {
  it("ignores payloads the tray panel never sends", async () => {
    const { router, storage } = await signedInShell();
    for (const payload of ["LOGOUT", "quit", "", null, 1, { action: "logout" }]) trayAction(payload);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(router.state.location.pathname).toBe("/app/tasks");
    expect(storage.getItem(AUTH_STORAGE_KEY)).not.toBeNull();
    expect(screen.queryByText("退出登录")).toBeNull();
  });

  it("reloads the data for sync and opens the settings for settings", async () => {
    const { api } = await signedInShell();
    await waitFor(() => expect(api.downloadAllDomains).toHaveBeenCalled());
    const before = api.downloadAllDomains.mock.calls.length + api.downloadDomain.mock.calls.length;
    trayAction("sync");
    await waitFor(() =>
      expect(api.downloadAllDomains.mock.calls.length + api.downloadDomain.mock.calls.length).toBeGreaterThan(before),
    );
    trayAction("settings");
    await screen.findByRole("button", { name: "退出登录" });
  });

  it("signs out and shows the sign-in page for logout", async () => {
    const { router, storage } = await signedInShell();
    trayAction("logout");
    await waitFor(() => expect(router.state.location.pathname).toBe("/login"));
    expect(storage.getItem(AUTH_STORAGE_KEY)).toBeNull();
    await screen.findByText("登录账号");
  });

  it("follows the address: the rail marks the page the path names, and unknown paths go home", async () => {
    const { router } = await signedInShell();
    await act(() => router.navigate("/app/stats/focus"));
    await screen.findByRole("heading", { name: "统计" });
    expect(screen.getByTitle("统计").getAttribute("aria-current")).toBe("page");
    await act(() => router.navigate("/app/nowhere"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/app/today"));
    expect(screen.getByTitle("今天").getAttribute("aria-current")).toBe("page");
  });
});
