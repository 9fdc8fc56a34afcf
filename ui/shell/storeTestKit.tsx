// Test support for screens that run on the real store: a fake service client and local store,
// and a renderer that mounts a screen the way the application does.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { vi } from "vitest";
import type { AuthAccount } from "../data/account";
import type { FullDownload } from "../data/downloads";
import { AppStateProvider, type StoreApi } from "../data/AppStateProvider";
import { AUTH_STORAGE_KEY } from "../data/authStorage";
import type { SyncData } from "../model/entities";
import type { LocalStore } from "../data/localStore";
import { normalizeSyncData } from "../data/syncDocument";
import { createMemoryStorage, type KeyValueStorage } from "../data/webStorage";
import { AppProviders } from "./AppProviders";
import { AppRouterRoot } from "./MainApp";

// jsdom has no media queries and no resize observer; the kit's responsive parts ask for both.
if (typeof globalThis.ResizeObserver !== "function") {
  globalThis.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}
if (typeof window !== "undefined" && typeof window.matchMedia !== "function") {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => {},
      removeListener: () => {},
      addEventListener: () => {},
      removeEventListener: () => {},
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

export const TEST_ACCOUNT: AuthAccount = { token: "tok", user: { id: "u1", nickname: "小澜", email: "lan@example.com" } };

export function fakeApi(document: Partial<SyncData> = {}) {
  const api = {
    setBaseUrl: vi.fn(),
    sendEmailCode: vi.fn(async () => ({ is_new_email: false })),
    emailLogin: vi.fn(async () => TEST_ACCOUNT),
    createWeChatQrSession: vi.fn(async () => ({ session_id: "qr-1", qr_image_url: "https://service/qr.png", expires_in: 120 })),
    getWeChatQrSession: vi.fn(async (): Promise<Record<string, unknown>> => ({ status: "waiting", expires_in: 100 })),
    uploadSync: vi.fn(async () => {}),
    uploadGoalData: vi.fn(async () => {}),
    uploadCountdowns: vi.fn(async () => {}),
    uploadWaterData: vi.fn(async () => {}),
    uploadWeightData: vi.fn(async () => {}),
    updateTodo: vi.fn(async () => {}),
    downloadDomain: vi.fn(async () => ({ last_sync_timestamp: 1 })),
    downloadAllDomains: vi.fn(async (): Promise<FullDownload> => ({ data: normalizeSyncData(document), failures: [] })),
  };
  return api satisfies StoreApi;
}

export function fakeLocalStore(): LocalStore {
  return {
    loadSnapshot: vi.fn(async () => null),
    saveSnapshot: vi.fn(async () => {}),
    queueMutation: vi.fn(async () => {}),
    loadOutbox: vi.fn(async () => []),
    clearOutbox: vi.fn(async () => {}),
  };
}

export function signedInStorage(): KeyValueStorage {
  return createMemoryStorage({ [AUTH_STORAGE_KEY]: JSON.stringify(TEST_ACCOUNT) });
}

interface MountOptions {
  api?: StoreApi;
  storage?: KeyValueStorage;
  path?: string;
}

/** The kit and the store around a screen, as the application nests them. */
export function renderWithStore(ui: ReactNode, options: MountOptions = {}) {
  const api = options.api ?? fakeApi();
  const storage = options.storage ?? createMemoryStorage();
  const view = render(
    <AppProviders>
      <AppStateProvider api={api} store={fakeLocalStore()} storage={storage} apiBase="http://service/" initialPath={options.path ?? "/login"}>
        {ui}
      </AppStateProvider>
    </AppProviders>,
  );
  return { ...view, api, storage };
}

/** The whole main window (router, gate, pages) at a path. */
export function renderApp(options: MountOptions & { path: string }) {
  const router = createMemoryRouter([{ path: "*", element: <AppRouterRoot /> }], { initialEntries: [options.path] });
  return { ...renderWithStore(<RouterProvider router={router} />, options), router };
}
