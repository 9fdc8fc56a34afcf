// Checking for, downloading and installing a new version of the desktop program. The service's
// check says whether an update exists and how to present it; inside the host the host's updater
// then reads the signed feed, downloads, verifies and installs. In a plain browser the user is
// sent to the download link instead.
import { VelmoraApi, type UpdateCheckAnswer } from "../data/api";
import { APP_CHANNEL } from "../data/appIdentity";
import { getDesktopAppInfo } from "../host/appInfo";
import { isDesktopRuntime, listen, openExternal, relaunch, updaterCall } from "../host/runtime";
import { desktopUpdateErrorMessage, DOWNLOAD_STARTING, nextDownloadProgress } from "./updateText";
import type { DownloadEvent, DownloadProgress } from "./updateText";

/** What the screens know about an update: the service's answer, or one made from the feed. */
export type DesktopUpdateInfo = UpdateCheckAnswer;

/** A release the host's updater found; `rid` names it in later updater calls. */
export interface PendingUpdate {
  rid: number;
  version: string;
  /** The release notes. */
  body: string;
  date: string | null;
  /** The whole feed object. */
  raw: unknown;
}

export const UPDATE_CHECK_TIMEOUT_MS = 30_000;
export const NO_UPDATE_MESSAGE = "当前已是最新版本";
export const STALE_UPDATE_MESSAGE = "更新信息已失效，请重新检查更新";
export const NO_DOWNLOAD_URL_MESSAGE = "后台未配置当前系统的安装包地址";
export const BAD_DOWNLOAD_URL_MESSAGE = "安装包地址无效，请联系管理员";

/** The updater's answer of this window's last successful check, until the next check. */
export let pendingUpdate: PendingUpdate | null = null;

function closeHandle(update: PendingUpdate): Promise<void> {
  // Closing only frees the host's memory; a failure changes nothing for the user.
  return updaterCall("close", { rid: update.rid }).then(
    () => undefined,
    () => undefined,
  );
}

/** Closes and forgets the pending update. */
export async function clearPendingUpdate(): Promise<void> {
  const update = pendingUpdate;
  pendingUpdate = null;
  if (update && isDesktopRuntime()) await closeHandle(update);
}

function isPendingUpdate(value: unknown): value is PendingUpdate {
  if (typeof value !== "object" || value === null) return false;
  const handle = value as Record<string, unknown>;
  return typeof handle.rid === "number" && typeof handle.version === "string";
}

function feedMember(raw: unknown, key: string): unknown {
  return typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>)[key] : undefined;
}

/** The update info of a release the feed offers. */
export function updateInfoFromFeed(update: PendingUpdate): DesktopUpdateInfo {
  const title = feedMember(update.raw, "title");
  const notes = feedMember(update.raw, "notes");
  const body = typeof update.body === "string" ? update.body : "";
  return {
    has_update: true,
    version_name: update.version,
    title: typeof title === "string" && title !== "" ? title : `澜刻 ${update.version}`,
    message: body !== "" ? body : typeof notes === "string" ? notes : "",
    is_force_update: feedMember(update.raw, "is_force_update") === true,
    client: "desktop",
  };
}

/**
 * Asks the service at `baseUrl` whether a newer version exists. Inside the host a positive
 * answer is confirmed by the updater's signed feed, whose release becomes `pendingUpdate`.
 * Failures of the service call come back as they are; failures of the feed as the user's message.
 */
export async function checkDesktopUpdate(baseUrl: string): Promise<DesktopUpdateInfo> {
  const info = await getDesktopAppInfo();
  const api = new VelmoraApi(baseUrl);
  const query = { currentVersionName: info.version, platform: info.platform, arch: info.arch };
  if (!isDesktopRuntime()) return (await api.checkDesktopUpdate(query)) ?? { has_update: false };

  await clearPendingUpdate();
  const answer = await api.checkDesktopUpdate(query);
  if (answer?.has_update !== true) return answer ?? { has_update: false };

  let found: unknown;
  try {
    found = await updaterCall("check", {
      headers: {
        "X-App-Channel": APP_CHANNEL,
        "X-App-Platform": info.platform,
        "X-App-Version-Name": info.version,
      },
      timeout: UPDATE_CHECK_TIMEOUT_MS,
    });
  } catch (error) {
    throw new Error(desktopUpdateErrorMessage(error));
  }
  if (!isPendingUpdate(found)) return { has_update: false, message: NO_UPDATE_MESSAGE };
  // Two checks may overlap (prompt and About panel): the older handle is released, not leaked.
  if (pendingUpdate && pendingUpdate.rid !== found.rid) void closeHandle(pendingUpdate);
  pendingUpdate = found;
  return updateInfoFromFeed(found);
}

let downloadCount = 0;

/**
 * Inside the host: downloads, verifies and installs the pending update, reporting progress,
 * then restarts into the new version ("relaunching"). In a browser: opens the download link
 * and answers it.
 */
export async function downloadDesktopUpdate(
  info: DesktopUpdateInfo,
  onProgress: (progress: DownloadProgress) => void,
): Promise<string> {
  if (!isDesktopRuntime()) {
    const url = String(info.download_url ?? "").trim();
    if (url === "") throw new Error(NO_DOWNLOAD_URL_MESSAGE);
    // The link comes from the service; only a web address may reach the browser.
    if (!/^https?:\/\/[^\s]+$/i.test(url)) throw new Error(BAD_DOWNLOAD_URL_MESSAGE);
    await openExternal(url);
    return url;
  }

  const update = pendingUpdate;
  if (!update || update.version !== info.version_name) throw new Error(STALE_UPDATE_MESSAGE);

  // The host broadcasts progress to every window under the name given here, so each
  // download listens on a name of its own.
  downloadCount += 1;
  const channel = `updater-download-${update.rid}-${downloadCount}`;
  let progress = DOWNLOAD_STARTING;
  const unlisten = await listen<DownloadEvent>(channel, ({ payload }) => {
    if (!payload || typeof payload.event !== "string") return;
    progress = nextDownloadProgress(progress, payload);
    onProgress(progress);
  });
  try {
    await updaterCall("download_and_install", { rid: update.rid, channel });
  } finally {
    unlisten();
  }
  await relaunch();
  return "relaunching";
}
