// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppProviders } from "../shell/AppProviders";
import { DesktopUpdatePrompt } from "./DesktopUpdatePrompt";
import type { DesktopUpdateInfo } from "./updater";
import type { DownloadProgress } from "./updateText";

const flow = vi.hoisted(() => ({
  check: vi.fn<(baseUrl: string) => Promise<DesktopUpdateInfo>>(),
  download: vi.fn<(info: DesktopUpdateInfo, onProgress: (progress: DownloadProgress) => void) => Promise<string>>(),
}));

vi.mock("./updater", () => ({
  checkDesktopUpdate: (baseUrl: string) => flow.check(baseUrl),
  downloadDesktopUpdate: (info: DesktopUpdateInfo, onProgress: (progress: DownloadProgress) => void) =>
    flow.download(info, onProgress),
}));

const OFFER: DesktopUpdateInfo = {
  has_update: true,
  version_name: "1.18.0",
  title: "澜刻 夏季版",
  message: "修复了若干问题",
  is_force_update: false,
  client: "desktop",
};

const BASE = "http://service.test/";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const show = (baseUrl = BASE) => {
  const view = render(
    <AppProviders>
      <DesktopUpdatePrompt baseUrl={baseUrl} />
    </AppProviders>,
  );
  return {
    rerender: (next: string) =>
      view.rerender(
        <AppProviders>
          <DesktopUpdatePrompt baseUrl={next} />
        </AppProviders>,
      ),
    unmount: view.unmount,
  };
};

const elapse = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const queryButton = (name: string) => screen.queryByRole("button", { name });

async function showOffer(info: DesktopUpdateInfo = OFFER) {
  flow.check.mockResolvedValue(info);
  const view = show();
  await elapse(1200);
  return view;
}

beforeEach(() => {
  vi.useFakeTimers();
  flow.check.mockReset();
  flow.download.mockReset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The first mount of the kit computes its styles, which is slow on a busy machine.
describe("DesktopUpdatePrompt", { timeout: 30_000 }, () => {
  it("checks once 1,200 ms after it is mounted and offers the update", async () => {
    flow.check.mockResolvedValue(OFFER);
    show();
    await elapse(1199);
    expect(flow.check).not.toHaveBeenCalled();
    expect(screen.queryByText("澜刻 夏季版")).toBeNull();

    await elapse(1);
    expect(flow.check).toHaveBeenCalledTimes(1);
    expect(flow.check).toHaveBeenCalledWith(BASE);
    expect(screen.getByText("发现新版本")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "澜刻 夏季版" })).toBeTruthy();
    expect(screen.getByText("v1.18.0")).toBeTruthy();
    expect(screen.getByText("修复了若干问题")).toBeTruthy();
    expect(button("稍后更新").disabled).toBe(false);
    expect(button("立即升级").disabled).toBe(false);
    expect(screen.queryByRole("progressbar")).toBeNull();

    await elapse(10_000);
    expect(flow.check).toHaveBeenCalledTimes(1);
  });

  it("heads an untitled update with the product name and version", async () => {
    await showOffer({ ...OFFER, title: "", message: "" });
    expect(screen.getByRole("heading", { name: "澜刻 1.18.0" })).toBeTruthy();
    expect(screen.queryByText("修复了若干问题")).toBeNull();
  });

  it.each<[string, () => Promise<DesktopUpdateInfo>]>([
    ["no update", async () => ({ has_update: false, message: "当前已是最新版本" })],
    ["a failed check", async () => Promise.reject(new Error("网络请求失败"))],
  ])("shows nothing after %s", async (_case, answer) => {
    flow.check.mockImplementation(answer);
    show();
    await elapse(1200);
    expect(flow.check).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("does not check when it is gone before the delay", async () => {
    flow.check.mockResolvedValue(OFFER);
    const view = show();
    await elapse(600);
    view.unmount();
    await elapse(1200);
    expect(flow.check).not.toHaveBeenCalled();
  });

  it("checks again when the service changes, but a postponed update stays hidden", async () => {
    const view = await showOffer();
    fireEvent.click(button("稍后更新"));
    expect(screen.queryByText("澜刻 夏季版")).toBeNull();

    view.rerender("http://other.test/");
    await elapse(1200);
    expect(flow.check).toHaveBeenLastCalledWith("http://other.test/");
    expect(flow.check).toHaveBeenCalledTimes(2);
    expect(screen.queryByText("澜刻 夏季版")).toBeNull();
  });

  it("shows the download's progress and restarts into the new version", async () => {
    await showOffer();
    const download = deferred<string>();
    let report: (progress: DownloadProgress) => void = () => {};
    flow.download.mockImplementation((_info, onProgress) => {
      report = onProgress;
      return download.promise;
    });

    fireEvent.click(button("立即升级"));
    await settle();
    expect(flow.download).toHaveBeenCalledWith(OFFER, expect.any(Function));
    const bar = () => (screen.getByRole("progressbar").firstElementChild as HTMLElement).style.width;
    expect(button("正在下载…").disabled).toBe(true);
    expect(button("稍后更新").disabled).toBe(true);
    expect(screen.getByText("正在下载 0%")).toBeTruthy();
    expect(bar()).toBe("0%");

    await act(async () => report({ downloaded: 400, total: 1000, percent: 40, phase: "downloading" }));
    expect(screen.getByText("正在下载 40%")).toBeTruthy();
    expect(bar()).toBe("40%");

    // Without a size the percent is unknown: the bar stays empty.
    await act(async () => report({ downloaded: 900, total: null, percent: null, phase: "downloading" }));
    expect(bar()).toBe("0%");

    await act(async () => report({ downloaded: 1000, total: 1000, percent: 100, phase: "installing" }));
    expect(button("正在安装并重启…").disabled).toBe(true);
    expect(screen.getByText("正在下载 100%")).toBeTruthy();

    await act(async () => download.resolve("relaunching"));
    expect(screen.getByText("更新已安装，应用即将重新启动。")).toBeTruthy();
    expect(queryButton("立即升级")).toBeNull();
    expect(screen.queryByRole("progressbar")).toBeNull();
    fireEvent.click(button("我知道了"));
    expect(screen.queryByText("更新已安装，应用即将重新启动。")).toBeNull();
  });

  it("cannot postpone a forced update until it is installed", async () => {
    await showOffer({ ...OFFER, is_force_update: true });
    expect(screen.getByText("重要更新")).toBeTruthy();
    expect(screen.queryByText("发现新版本")).toBeNull();
    expect(queryButton("稍后更新")).toBeNull();

    flow.download.mockResolvedValue("relaunching");
    fireEvent.click(button("立即升级"));
    await settle();
    expect(screen.getByText("更新已安装，应用即将重新启动。")).toBeTruthy();
    expect(button("我知道了").disabled).toBe(false);
  });

  it.each<[string, unknown, string]>([
    ["the updater's text", "更新包签名校验失败，文件可能已被篡改，已拒绝安装", "更新包签名校验失败，文件可能已被篡改，已拒绝安装"],
    ["an error's message", new Error("更新信息已失效，请重新检查更新"), "更新信息已失效，请重新检查更新"],
    ["a failure without words", new Error(""), "下载安装包失败"],
  ])("shows %s when the download fails and lets the user retry", async (_case, failure, message) => {
    await showOffer();
    flow.download.mockRejectedValueOnce(failure);
    fireEvent.click(button("立即升级"));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(button("稍后更新").disabled).toBe(false);

    flow.download.mockResolvedValueOnce("relaunching");
    fireEvent.click(button("立即升级"));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("更新已安装，应用即将重新启动。")).toBeTruthy();
    expect(flow.download).toHaveBeenCalledTimes(2);
  });
});
