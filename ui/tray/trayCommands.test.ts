import { afterEach, describe, expect, it, vi } from "vitest";
import { openMainWindow, quitApplication, setTrayTitle } from "./trayCommands";

interface Posted {
  cmd: string;
  args: Record<string, unknown>;
}

// Stands in for the host's command channel; `failWith` makes every call reject like the host does.
function installHost(failWith?: string): Posted[] {
  const posted: Posted[] = [];
  const postMessage = vi.fn(async (message: string) => {
    posted.push(JSON.parse(message) as Posted);
    if (failWith !== undefined) throw new Error(failWith);
    return "null";
  });
  vi.stubGlobal("window", { webkit: { messageHandlers: { velmoraCommand: { postMessage } } } });
  return posted;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("tray commands inside the host", () => {
  it.each([
    ["setTrayTitle with a time", () => setTrayTitle("24:59"), { cmd: "tray_set_title", args: { title: "24:59" } }],
    ["setTrayTitle with null", () => setTrayTitle(null), { cmd: "tray_set_title", args: { title: null } }],
    ["openMainWindow with a page", () => openMainWindow("focus"), { cmd: "tray_open_main", args: { page: "focus" } }],
    ["openMainWindow without a page", () => openMainWindow(), { cmd: "tray_open_main", args: { page: null } }],
    ["quitApplication", () => quitApplication(), { cmd: "tray_quit", args: {} }],
  ])("%s sends its command", async (_name, call, expected) => {
    const posted = installHost();
    await expect(call()).resolves.toBeUndefined();
    expect(posted).toEqual([expected]);
  });

  it("swallows failures of the title and of opening the main window", async () => {
    installHost("主窗口不存在");
    await expect(setTrayTitle("24:59")).resolves.toBeUndefined();
    await expect(openMainWindow("focus")).resolves.toBeUndefined();
  });

  it("hands a failed quit to the caller with the host's text", async () => {
    installHost("退出失败");
    await expect(quitApplication()).rejects.toBe("退出失败");
  });
});

describe("tray commands in a plain browser", () => {
  it("do nothing and never fail", async () => {
    vi.stubGlobal("window", {});
    await expect(setTrayTitle("24:59")).resolves.toBeUndefined();
    await expect(openMainWindow("focus")).resolves.toBeUndefined();
    await expect(quitApplication()).resolves.toBeUndefined();
  });
});
