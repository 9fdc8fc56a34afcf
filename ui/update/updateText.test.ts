import { describe, expect, it } from "vitest";
import {
  desktopUpdateErrorMessage,
  DOWNLOAD_STARTING,
  formatBytes,
  formatDownloadProgress,
  nextDownloadProgress,
  updateStatusText,
  type DownloadEvent,
  type DownloadProgress,
} from "./updateText";

const FORMAT = "更新服务返回的数据格式异常，请稍后重试";
const TIMEOUT = "连接更新服务器超时，请检查网络后重试";
const NETWORK = "无法连接更新服务器，请检查网络后重试";

describe("desktopUpdateErrorMessage", () => {
  it.each<[string, unknown, string]>([
    ["a feed that is not a release", "the update feed is not a valid release JSON (missing version)", FORMAT],
    ["a parse failure without the word json", new Error("Failed to parse body"), FORMAT],
    ["json and timeout together: format wins", "json read timeout", FORMAT],
    ["timeout", "检查更新失败: Timeout was reached", TIMEOUT],
    ["timed out", new Error("Operation TIMED OUT after 30000 ms"), TIMEOUT],
    ["time out", "connection time out", TIMEOUT],
    ["out without time before it", "checkout failed", "checkout failed"],
    ["a refused connection", "检查更新失败: request failed: Couldn't connect to server", NETWORK],
    ["dns", "DNS lookup failed", NETWORK],
    ["fetch", new TypeError("Failed to fetch"), NETWORK],
    ["network", "Network is unreachable", NETWORK],
    ["any other text stays as it is", "更新源中没有适用于当前系统的安装包", "更新源中没有适用于当前系统的安装包"],
    ["an error object's message", { message: "签名无效" }, "签名无效"],
    ["empty", "", "检查更新失败，请稍后重试"],
    ["blank", "   ", "检查更新失败，请稍后重试"],
    ["nothing", undefined, "检查更新失败，请稍后重试"],
    ["an error without a message", new Error(""), "检查更新失败，请稍后重试"],
  ])("%s", (_case, error, message) => {
    expect(desktopUpdateErrorMessage(error)).toBe(message);
  });
});

describe("updateStatusText", () => {
  it.each([
    ["checking", "正在检查更新…"],
    ["latest", "当前已是最新版本"],
    ["downloaded", "安装包已准备好"],
    ["error", "暂时无法检查更新"],
    ["idle", "检查是否有可用的新版本"],
    ["available", "检查是否有可用的新版本"],
    ["downloading", "检查是否有可用的新版本"],
  ] as const)("%s reads %s", (status, text) => {
    expect(updateStatusText(status)).toBe(text);
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0.0 KB"],
    [-5, "0.0 KB"],
    [512_000, "500.0 KB"],
    [1_048_575, "1024.0 KB"],
    [1_048_576, "1.0 MB"],
    [15_938_355, "15.2 MB"],
    [Number.NaN, "0.0 KB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatDownloadProgress", () => {
  it.each<[string, DownloadProgress | null | undefined, string]>([
    ["no progress yet", null, "准备下载"],
    ["no progress at all", undefined, "准备下载"],
    ["unknown size", { downloaded: 512_000, total: null, percent: null, phase: "downloading" }, "500.0 KB"],
    [
      "known size",
      { downloaded: 1_048_576, total: 3_145_728, percent: 33, phase: "downloading" },
      "1.0 MB / 3.0 MB",
    ],
  ])("%s", (_case, progress, text) => {
    expect(formatDownloadProgress(progress)).toBe(text);
  });
});

describe("nextDownloadProgress", () => {
  const replay = (events: DownloadEvent[]) => {
    const reports: DownloadProgress[] = [];
    let progress = DOWNLOAD_STARTING;
    for (const event of events) {
      progress = nextDownloadProgress(progress, event);
      reports.push(progress);
    }
    return reports;
  };

  it("counts chunks against a known size and caps at 100", () => {
    expect(
      replay([
        { event: "Started", data: { contentLength: 1000 } },
        { event: "Progress", data: { chunkLength: 333 } },
        { event: "Progress", data: { chunkLength: 667 } },
        { event: "Progress", data: { chunkLength: 10 } },
        { event: "Finished", data: {} },
      ]),
    ).toEqual([
      { downloaded: 0, total: 1000, percent: 0, phase: "downloading" },
      { downloaded: 333, total: 1000, percent: 33, phase: "downloading" },
      { downloaded: 1000, total: 1000, percent: 100, phase: "downloading" },
      { downloaded: 1010, total: 1000, percent: 100, phase: "downloading" },
      { downloaded: 1010, total: 1000, percent: 100, phase: "installing" },
    ]);
  });

  it.each<[string, DownloadEvent]>([
    ["no content length", { event: "Started", data: {} }],
    ["a content length of 0", { event: "Started", data: { contentLength: 0 } }],
    ["no data at all", { event: "Started" }],
  ])("leaves the percent unknown with %s, then finishes at 100", (_case, started) => {
    const [start, chunk, finish] = replay([started, { event: "Progress", data: { chunkLength: 2048 } }, { event: "Finished" }]);
    expect(start.percent).toBe(0);
    expect(chunk).toMatchObject({ downloaded: 2048, percent: null, phase: "downloading" });
    expect(finish).toMatchObject({ downloaded: 2048, percent: 100, phase: "installing" });
  });
});
