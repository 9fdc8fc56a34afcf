import { beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateCheckAnswer } from "../data/api";
import type { DownloadEvent, DownloadProgress } from "./updateText";

// A scripted host: the app info and relay commands, the updater operations and the events.
const host = vi.hoisted(() => ({
  desktop: true,
  service: null as unknown,
  serviceFailure: null as string | null,
  requests: [] as Record<string, unknown>[],
  updater: vi.fn<(op: string, args: Record<string, unknown>) => Promise<unknown>>(),
  relaunch: vi.fn(async () => {}),
  openExternal: vi.fn(async (_url: string) => {}),
  listeners: new Map<string, (event: { event: string; payload: unknown }) => void>(),
}));

vi.mock("../host/runtime", () => ({
  isDesktopRuntime: () => host.desktop,
  getApiBase: async () => null,
  invoke: async (cmd: string, args: Record<string, unknown>) => {
    if (cmd === "desktop_app_info") return { version: "1.17.0", platform: "linux", arch: "x86_64" };
    if (cmd === "api_request") {
      host.requests.push(args.input as Record<string, unknown>);
      if (host.serviceFailure !== null) throw host.serviceFailure;
      return { success: true, message: "", data: host.service };
    }
    throw `未知命令: ${cmd}`;
  },
  updaterCall: (op: string, args: Record<string, unknown>) => host.updater(op, args),
  relaunch: () => host.relaunch(),
  openExternal: (url: string) => host.openExternal(url),
  listen: async (event: string, handler: (event: { event: string; payload: unknown }) => void) => {
    host.listeners.set(event, handler);
    return () => host.listeners.delete(event);
  },
}));

const updater = await import("./updater");
const { checkDesktopUpdate, clearPendingUpdate, downloadDesktopUpdate } = updater;

const BASE = "http://service.test/";
const OFFERED: UpdateCheckAnswer = {
  has_update: true,
  version_name: "1.18.0",
  title: "服务的标题",
  message: "服务的说明",
  is_force_update: false,
  download_url: "http://service.test/releases/1.18.0/velmora-desk",
};

function handle(rid: number, raw: Record<string, unknown> = {}, body = "") {
  return { rid, version: "1.18.0", body, date: null, raw: { version: "1.18.0", ...raw } };
}

function scriptUpdater(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  host.updater.mockImplementation(async (op, args) => {
    const answer = answers[op];
    return answer ? answer(args) : null;
  });
}

beforeEach(async () => {
  host.desktop = true;
  host.service = OFFERED;
  host.serviceFailure = null;
  host.requests = [];
  host.listeners.clear();
  host.updater.mockReset();
  host.updater.mockResolvedValue(null);
  await clearPendingUpdate();
  host.updater.mockClear();
  host.relaunch.mockClear();
  host.openExternal.mockClear();
});

describe("checkDesktopUpdate inside the host", () => {
  it("asks the service with the host's version, then the feed with the three headers and 30 s", async () => {
    scriptUpdater({ check: () => handle(7) });
    await checkDesktopUpdate(BASE);
    expect(host.requests).toEqual([
      {
        baseUrl: BASE,
        method: "GET",
        path: "api/app-update/check?client=desktop&current_version_name=1.17.0&platform=linux&arch=x86_64&channel=official",
      },
    ]);
    expect(host.updater).toHaveBeenCalledWith("check", {
      headers: { "X-App-Channel": "official", "X-App-Platform": "linux", "X-App-Version-Name": "1.17.0" },
      timeout: 30_000,
    });
    expect(updater.pendingUpdate?.rid).toBe(7);
  });

  it.each<[string, ReturnType<typeof handle>, UpdateCheckAnswer]>([
    [
      "the feed's title and the handle's notes",
      handle(1, { title: "澜刻 夏季版", notes: "feed notes", is_force_update: true }, "handle notes"),
      { title: "澜刻 夏季版", message: "handle notes", is_force_update: true },
    ],
    [
      "an empty title and empty handle notes fall back",
      handle(1, { title: "", notes: "feed notes" }, ""),
      { title: "澜刻 1.18.0", message: "feed notes", is_force_update: false },
    ],
    [
      "non-text members and a force flag that is not exactly true",
      handle(1, { title: 5, notes: 6, is_force_update: "true" }),
      { title: "澜刻 1.18.0", message: "", is_force_update: false },
    ],
  ])("builds the update info from the feed: %s", async (_case, found, expected) => {
    scriptUpdater({ check: () => found });
    expect(await checkDesktopUpdate(BASE)).toEqual({
      has_update: true,
      version_name: "1.18.0",
      client: "desktop",
      ...expected,
    });
  });

  it("answers the service's no-update unchanged without asking the feed", async () => {
    host.service = { has_update: false, message: "当前已是最新版本", version_name: "1.17.0" };
    expect(await checkDesktopUpdate(BASE)).toEqual(host.service);
    expect(host.updater).not.toHaveBeenCalledWith("check", expect.anything());
  });

  it("says latest when the service offers an update but the feed has none", async () => {
    scriptUpdater({ check: () => null });
    expect(await checkDesktopUpdate(BASE)).toEqual({ has_update: false, message: "当前已是最新版本" });
    expect(updater.pendingUpdate).toBeNull();
  });

  it("maps an updater failure to the user's message", async () => {
    scriptUpdater({
      check: () => {
        throw "检查更新失败: request failed: Operation timed out after 30001 milliseconds";
      },
    });
    await expect(checkDesktopUpdate(BASE)).rejects.toThrow("连接更新服务器超时，请检查网络后重试");
  });

  it("passes a service failure through as it is", async () => {
    host.serviceFailure = "网络请求失败: Connection refused";
    await expect(checkDesktopUpdate(BASE)).rejects.toMatchObject({
      name: "ApiError",
      message: "网络请求失败: Connection refused",
    });
  });

  it("closes the previous pending update before checking again", async () => {
    scriptUpdater({ check: () => handle(1) });
    await checkDesktopUpdate(BASE);
    scriptUpdater({ check: () => handle(2) });
    await checkDesktopUpdate(BASE);
    const calls = host.updater.mock.calls.map(([op, args]) => [op, args.rid]);
    expect(calls).toEqual([
      ["check", undefined],
      ["close", 1],
      ["check", undefined],
    ]);
    expect(updater.pendingUpdate?.rid).toBe(2);
  });

  it("forgets the pending update even when the host cannot close it", async () => {
    scriptUpdater({
      check: () => handle(3),
      close: () => {
        throw "更新参数无效: 缺少 rid";
      },
    });
    await checkDesktopUpdate(BASE);
    await clearPendingUpdate();
    expect(updater.pendingUpdate).toBeNull();
  });
});

describe("checkDesktopUpdate in a browser", () => {
  it("answers the service's check unchanged", async () => {
    host.desktop = false;
    const answer = { ...OFFERED, extra: "kept" };
    const fetchMock = vi.fn(async (_url: string) => ({
      ok: true,
      status: 200,
      text: async () => JSON.stringify({ success: true, message: "", data: answer }),
    }));
    vi.stubGlobal("fetch", fetchMock);
    try {
      expect(await checkDesktopUpdate(BASE)).toEqual(answer);
    } finally {
      vi.unstubAllGlobals();
    }
    expect(fetchMock.mock.calls[0][0]).toContain("current_version_name=0.1.0");
    expect(host.updater).not.toHaveBeenCalled();
  });
});

describe("downloadDesktopUpdate inside the host", () => {
  async function offer() {
    scriptUpdater({ check: () => handle(4) });
    return checkDesktopUpdate(BASE);
  }

  it("reports each event's progress, then restarts into the new version", async () => {
    const info = await offer();
    const events: DownloadEvent[] = [
      { event: "Started", data: { contentLength: 2_097_152 } },
      { event: "Progress", data: { chunkLength: 1_048_576 } },
      { event: "Progress", data: { chunkLength: 1_048_576 } },
      { event: "Finished", data: {} },
    ];
    let channel = "";
    scriptUpdater({
      download_and_install: (args) => {
        channel = String(args.channel);
        for (const payload of events) host.listeners.get(channel)?.({ event: channel, payload });
        return null;
      },
    });
    const reports: DownloadProgress[] = [];
    expect(await downloadDesktopUpdate(info, (progress) => reports.push(progress))).toBe("relaunching");
    expect(host.updater).toHaveBeenCalledWith("download_and_install", { rid: 4, channel });
    expect(channel).toMatch(/^updater-download-4-\d+$/);
    expect(reports.map((report) => [report.percent, report.phase])).toEqual([
      [0, "downloading"],
      [50, "downloading"],
      [100, "downloading"],
      [100, "installing"],
    ]);
    expect(host.listeners.has(channel)).toBe(false);
    expect(host.relaunch).toHaveBeenCalledTimes(1);
  });

  it("shows the updater's refusal and does not restart", async () => {
    const info = await offer();
    scriptUpdater({
      download_and_install: () => {
        throw "更新包签名校验失败，文件可能已被篡改，已拒绝安装";
      },
    });
    await expect(downloadDesktopUpdate(info, () => {})).rejects.toBe("更新包签名校验失败，文件可能已被篡改，已拒绝安装");
    expect(host.relaunch).not.toHaveBeenCalled();
    expect(host.listeners.size).toBe(0);
  });

  it.each([
    ["without a pending update", false, "1.18.0"],
    ["for another version than the pending one", true, "1.19.0"],
  ])("refuses %s", async (_case, checked, version) => {
    if (checked) await offer();
    await expect(downloadDesktopUpdate({ ...OFFERED, version_name: version }, () => {})).rejects.toThrow(
      "更新信息已失效，请重新检查更新",
    );
    expect(host.updater).not.toHaveBeenCalledWith("download_and_install", expect.anything());
  });
});

describe("downloadDesktopUpdate in a browser", () => {
  beforeEach(() => {
    host.desktop = false;
  });

  it("opens a web link and answers it", async () => {
    const link = " https://service.test/releases/1.18.0/velmora-desk ";
    expect(await downloadDesktopUpdate({ ...OFFERED, download_url: link }, () => {})).toBe(link.trim());
    expect(host.openExternal).toHaveBeenCalledWith(link.trim());
  });

  it.each([
    ["no link", undefined, "后台未配置当前系统的安装包地址"],
    ["a blank link", "  ", "后台未配置当前系统的安装包地址"],
    ["a script link", "javascript:alert(1)", "安装包地址无效，请联系管理员"],
    ["a file link", "file:///etc/passwd", "安装包地址无效，请联系管理员"],
  ])("refuses %s", async (_case, link, message) => {
    await expect(downloadDesktopUpdate({ ...OFFERED, download_url: link }, () => {})).rejects.toThrow(message);
    expect(host.openExternal).not.toHaveBeenCalled();
  });
});
