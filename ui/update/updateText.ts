// Texts of the update flow: how failures, states and download progress read to the user, and
// how the updater's download events turn into progress. Pure, so both the start-up prompt and
// the About panel say the same thing.

/** Where a download stands; `total` and `percent` are null while the size is unknown. */
export interface DownloadProgress {
  downloaded: number;
  total: number | null;
  percent: number | null;
  phase: "downloading" | "installing";
}

/** One event of the host updater's download and install. */
export interface DownloadEvent {
  event: string;
  data?: { contentLength?: unknown; chunkLength?: unknown } | null;
}

export type UpdateStatus = "idle" | "checking" | "available" | "latest" | "downloading" | "downloaded" | "error";

export const CHECK_FAILED_MESSAGE = "检查更新失败，请稍后重试";

function errorText(error: unknown): string {
  if (error === null || error === undefined) return "";
  if (typeof error === "string") return error;
  if (typeof error === "object" && "message" in error && typeof error.message === "string") return error.message;
  return String(error);
}

/** The user's message for a failed updater check, from the failure's own text. */
export function desktopUpdateErrorMessage(error: unknown): string {
  const text = errorText(error);
  const lower = text.toLowerCase();
  if (lower.includes("valid release json") || lower.includes("failed to parse") || lower.includes("json")) {
    return "更新服务返回的数据格式异常，请稍后重试";
  }
  if (lower.includes("timeout") || /timed? out/.test(lower)) return "连接更新服务器超时，请检查网络后重试";
  if (["network", "connect", "dns", "fetch", "request"].some((word) => lower.includes(word))) {
    return "无法连接更新服务器，请检查网络后重试";
  }
  return text.trim() === "" ? CHECK_FAILED_MESSAGE : text;
}

export function updateStatusText(status: UpdateStatus): string {
  switch (status) {
    case "checking":
      return "正在检查更新…";
    case "latest":
      return "当前已是最新版本";
    case "downloaded":
      return "安装包已准备好";
    case "error":
      return "暂时无法检查更新";
    default:
      return "检查是否有可用的新版本";
  }
}

export function formatBytes(bytes: number): string {
  const n = Number.isFinite(bytes) ? bytes : 0;
  if (n < 1_048_576) return `${(Math.max(0, n) / 1024).toFixed(1)} KB`;
  return `${(n / 1_048_576).toFixed(1)} MB`;
}

export function formatDownloadProgress(progress: DownloadProgress | null | undefined): string {
  if (!progress) return "准备下载";
  const done = formatBytes(progress.downloaded);
  return progress.total === null ? done : `${done} / ${formatBytes(progress.total)}`;
}

/** Progress before the first event: nothing downloaded, size unknown. */
export const DOWNLOAD_STARTING: DownloadProgress = { downloaded: 0, total: null, percent: 0, phase: "downloading" };

function byteCount(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null;
}

/**
 * The progress after one event. "Started" names the size when the server sent one, each
 * "Progress" adds its chunk, and anything else (the finish) means the package is being
 * installed.
 */
export function nextDownloadProgress(current: DownloadProgress, event: DownloadEvent): DownloadProgress {
  switch (event.event) {
    case "Started":
      return { downloaded: 0, total: byteCount(event.data?.contentLength), percent: 0, phase: "downloading" };
    case "Progress": {
      const downloaded = current.downloaded + (byteCount(event.data?.chunkLength) ?? 0);
      const total = current.total;
      const percent = total ? Math.min(100, Math.round((downloaded / total) * 100)) : null;
      return { downloaded, total, percent, phase: "downloading" };
    }
    default:
      return { downloaded: current.downloaded, total: current.total, percent: 100, phase: "installing" };
  }
}

/** The upgrade button's text for the state of the download. */
export function upgradeButtonText(busy: boolean, progress: DownloadProgress | null): string {
  if (!busy) return "立即升级";
  return progress?.phase === "installing" ? "正在安装并重启…" : "正在下载…";
}
