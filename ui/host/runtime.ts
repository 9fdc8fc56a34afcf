// The only module that knows about the desktop host. Everything else calls
// these functions and gets the plain-browser behaviour for free.

import { messageText } from "./messageText";

type Reply = Promise<unknown>;

interface HostMessageHandler {
  postMessage(message: string): Reply;
}

interface HostWindow {
  webkit?: { messageHandlers?: Record<string, HostMessageHandler | undefined> };
  __velmoraHost?: { dispatch(message: HostEventMessage): void };
}

export interface HostEventMessage {
  event: string;
  payload: unknown;
}

export type EventHandler<T = unknown> = (event: { event: string; payload: T }) => void;
export type UnlistenFn = () => void;

const COMMAND_CHANNEL = "velmoraCommand";
const SHELL_CHANNEL = "velmoraShell";

function hostWindow(): HostWindow | undefined {
  return typeof window === "undefined" ? undefined : (window as unknown as HostWindow);
}

function channel(name: string): HostMessageHandler | undefined {
  return hostWindow()?.webkit?.messageHandlers?.[name];
}

export function isDesktopRuntime(): boolean {
  return channel(COMMAND_CHANNEL) !== undefined;
}

// The host answers with JSON text; a rejection carries the host's own message,
// which the web view wraps in an Error: hand back exactly that string.
async function post(name: string, message: unknown): Promise<unknown> {
  const handler = channel(name);
  if (!handler) throw "桌面运行环境不可用";
  let reply: unknown;
  try {
    reply = await handler.postMessage(messageText(message));
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  return typeof reply === "string" && reply !== "" ? JSON.parse(reply) : null;
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return post(COMMAND_CHANNEL, { cmd, args }) as Promise<T>;
}

function shell<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return post(SHELL_CHANNEL, { op, ...args }) as Promise<T>;
}

const listeners = new Map<string, Set<EventHandler>>();
let dispatcherInstalled = false;

function installDispatcher(): void {
  const host = hostWindow();
  if (dispatcherInstalled || !host) return;
  dispatcherInstalled = true;
  host.__velmoraHost = {
    dispatch(message) {
      for (const handler of [...(listeners.get(message.event) ?? [])]) {
        try {
          handler({ event: message.event, payload: message.payload });
        } catch (error) {
          console.error(`event handler for ${message.event} failed`, error);
        }
      }
    },
  };
}

/** Subscribes to a shell event; resolves with the function that unsubscribes. */
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  if (!isDesktopRuntime()) return () => {};
  installDispatcher();
  const set = listeners.get(event) ?? new Set<EventHandler>();
  set.add(handler as EventHandler);
  listeners.set(event, set);
  return () => {
    set.delete(handler as EventHandler);
  };
}

/** Sends an event to every window, this one included. Nothing happens in a browser. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  if (!isDesktopRuntime()) return;
  await shell("emit", { event, payload: payload ?? null });
}

export interface LogicalSize {
  width: number;
  height: number;
}

/** Operations on the window this page runs in; all of them are no-ops in a browser. */
export const currentWindow = {
  async setSize(size: LogicalSize): Promise<void> {
    if (isDesktopRuntime()) await shell("window_set_size", { ...size });
  },
  async setMinSize(size: LogicalSize | null): Promise<void> {
    if (isDesktopRuntime()) await shell("window_set_min_size", { size });
  },
  async center(): Promise<void> {
    if (isDesktopRuntime()) await shell("window_center");
  },
  async startDragging(): Promise<void> {
    if (isDesktopRuntime()) await shell("window_start_dragging");
  },
  async label(): Promise<string> {
    return isDesktopRuntime() ? shell<string>("window_label") : "main";
  },
};

/** Replaces the running process with a fresh one; only meaningful inside the host. */
export async function relaunch(): Promise<void> {
  if (isDesktopRuntime()) await shell("process_relaunch");
}

/** Host updater operations, forwarded verbatim; the updater module shapes them. */
export function updaterCall<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return shell<T>(`updater_${op}`, args);
}

/**
 * The service base URL the host was configured with (its build setting, or the self-hosting
 * override); the host's relay reaches no other origin. Null outside the host.
 */
export async function getApiBase(): Promise<string | null> {
  if (!isDesktopRuntime()) return null;
  const config = await shell<{ apiBase?: unknown } | null>("app_config");
  return typeof config?.apiBase === "string" ? config.apiBase : null;
}

/** Opens an outside link in the system browser (host) or a new tab (browser). */
export async function openExternal(url: string): Promise<void> {
  if (isDesktopRuntime()) {
    await shell("open_external", { url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}
