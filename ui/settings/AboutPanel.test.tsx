// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppProviders } from "../shell/AppProviders";
import type { DesktopUpdateInfo } from "../update/updater";
import type { DownloadProgress } from "../update/updateText";
import { AboutPanel } from "./AboutPanel";

const flow = vi.hoisted(() => ({
  check: vi.fn<(baseUrl: string) => Promise<DesktopUpdateInfo>>(),
  download: vi.fn<(info: DesktopUpdateInfo, onProgress: (progress: DownloadProgress) => void) => Promise<string>>(),
}));

vi.mock("../update/updater", () => ({
  checkDesktopUpdate: (baseUrl: string) => flow.check(baseUrl),
  downloadDesktopUpdate: (info: DesktopUpdateInfo, onProgress: (progress: DownloadProgress) => void) =>
    flow.download(info, onProgress),
}));

const FORCED: DesktopUpdateInfo = {
  has_update: true,
  version_name: "1.18.0",
  title: "澜刻 夏季版",
  message: "修复了若干问题",
  is_force_update: true,
  client: "desktop",
};

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const settle = () => act(() => new Promise((done) => setTimeout(done, 0)));
const button = (name: RegExp | string) => screen.getByRole("button", { name }) as HTMLButtonElement;

function show() {
  return render(
    <AppProviders>
      <AboutPanel baseUrl="http://service.test/" />
    </AppProviders>,
  );
}

beforeEach(() => {
  flow.check.mockReset();
  flow.download.mockReset();
});
afterEach(cleanup);

describe("AboutPanel", () => {
  it("checks on opening, offers a forced update and installs it with progress of unknown size", async () => {
    const checking = deferred<DesktopUpdateInfo>();
    flow.check.mockReturnValueOnce(checking.promise);
    show();
    await settle();
    expect(screen.getByText("正在检查更新…")).toBeTruthy();
    expect(button("检查中…").disabled).toBe(true);
    expect(screen.getByText("当前版本 0.1.0")).toBeTruthy();

    checking.resolve(FORCED);
    await settle();
    expect(screen.getByText("澜刻 夏季版")).toBeTruthy();
    expect(screen.getByText("发现新版本 1.18.0")).toBeTruthy();
    expect(screen.getByText("重要更新")).toBeTruthy();
    expect(screen.getByText("修复了若干问题")).toBeTruthy();

    const install = deferred<string>();
    let report: (progress: DownloadProgress) => void = () => {};
    flow.download.mockImplementation((_, onProgress) => {
      report = onProgress;
      return install.promise;
    });
    fireEvent.click(button("立即升级"));
    await settle();
    act(() => report({ downloaded: 512_000, total: null, percent: null, phase: "downloading" }));
    expect(screen.getByText("0% · 500.0 KB")).toBeTruthy();
    expect(button("正在下载…").disabled).toBe(true);
    expect(button("重新检查").disabled).toBe(true);
    act(() => report({ downloaded: 512_000, total: null, percent: 100, phase: "installing" }));
    expect(button("正在安装并重启…")).toBeTruthy();

    install.resolve("relaunching");
    await settle();
    expect(screen.getByText("更新已安装，应用即将重新启动。")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /升级|安装/ })).toBeNull();
  });

  it.each([
    ["a failure with a message", new Error("连接更新服务器超时，请检查网络后重试"), "连接更新服务器超时，请检查网络后重试"],
    ["a failure without one", new Error(""), "检查更新失败"],
  ])("shows %s and lets the user check again", async (_, failure, message) => {
    flow.check.mockRejectedValueOnce(failure).mockResolvedValueOnce({ has_update: false, message: "当前已是最新版本" });
    show();
    await settle();
    expect(screen.getByText("暂时无法检查更新")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe(message);

    fireEvent.click(button("重新检查"));
    await settle();
    expect(screen.getByText("当前已是最新版本")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(flow.check).toHaveBeenCalledTimes(2);
  });

  it("reports a failed download and keeps the offer to try again", async () => {
    flow.check.mockResolvedValueOnce({ ...FORCED, is_force_update: false });
    flow.download.mockRejectedValueOnce(new Error("签名校验失败"));
    show();
    await settle();
    fireEvent.click(button("立即升级"));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("签名校验失败");
    expect(button("立即升级").disabled).toBe(false);
  });
});
