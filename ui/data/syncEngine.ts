import { now } from "../schedule/clock";
import { ApiError, errorMessage } from "./apiError";
import { SYNC_DOMAINS, downloadOf, type SyncDomain } from "./syncContract";
import type { VelmoraApi } from "./api";
import { SYNC_ARRAY_KEYS, type EntityRecord, type SyncCollections, type SyncData } from "../model/entities";
import type { LocalStore } from "./localStore";
import { clearReplayedOutbox } from "./outboxQueue";
import { statusOf, upperText } from "../model/status";
import { loadSyncCursors, resetSyncCursors, saveSyncCursor } from "./syncCursors";
import { mergeEntities, mergeSyncData, normalizeSyncData } from "./syncDocument";
import { collectOutbox, routeUploads, sendUploads, type UploadApi } from "./uploadRouting";
import type { KeyValueStorage } from "./webStorage";

// One sync run keeps the in-memory document, the local snapshot and the service's copy in step:
// replay the outbox, download (everything, or each domain from its cursor), merge, save, install.
// The engine owns no state; the store hands it what it needs through a `SyncHost`.

export const LOCAL_SNAPSHOT_SCHEMA_VERSION = 4;

export const SYNCED_MESSAGE = "数据已同步";
export const CROSS_DAY_INCOMPLETE_MESSAGE =
  "部分跨天待办缺少结束日期，请先在移动端同步一次，桌面端会自动恢复连续展示";
export const SESSION_EXPIRED_MESSAGE = "登录已过期，请重新登录";
export const SYNC_FAILED_MESSAGE = "同步失败";

export function partialFailureMessage(domains: readonly SyncDomain[]): string {
  return `部分数据同步失败（${domains.join("/")}），下次将自动重试`;
}

export type SyncMode = "incremental" | "full";

export interface SyncSession {
  token: string;
  /** The user storage id that names the snapshot, outbox and cursors. */
  userId: string;
}

export type SyncApi = UploadApi & Pick<VelmoraApi, "downloadDomain" | "downloadAllDomains">;

/** What the engine needs from the state store. */
export interface SyncHost {
  api: SyncApi;
  store: LocalStore;
  /** Where the sync cursors are kept; the page's local storage when not given. */
  cursorStorage?: KeyValueStorage;
  /** The signed-in token and user storage id now, or null when signed out. */
  session(): SyncSession | null;
  /** Increased by every sign-in, sign-out and expired sign-in. */
  generation(): number;
  /** The in-memory document now. */
  data(): SyncData;
  /**
   * Makes `update(current in-memory document)` the in-memory document (through the selection
   * check) and remembers `savedText` as the last saved snapshot text. The update is a function so
   * that changes made while the run was in flight are seen and kept.
   */
  install(update: (current: SyncData) => SyncData, savedText: string): void;
  setLoading(loading: boolean): void;
  showMessage(text: string): void;
  /** Signs the user out after the service rejected the token. */
  expireSession(): void;
}

export interface SyncOutcome {
  /** "skipped": nobody signed in; "failed": the run stopped; "synced": a result was saved. */
  status: "skipped" | "synced" | "failed";
  /** False when a sign-out or new sign-in made the run's result and messages stale. */
  current: boolean;
  failedDomains: SyncDomain[];
  error?: unknown;
}

// ---- cross-day check ------------------------------------------------------------------------

const CROSS_DAY_REPEATS = new Set(["CROSS_DAY_SMART", "CROSS_DAY_CUSTOM"]);

/**
 * Cross-day repeating todos need the range form (a "RANGE" schedule with an end date) to be shown
 * as one continuous span; older mobile versions stored them without it. Such a document must not
 * be shown before a full sync has had a chance to bring the repaired records.
 */
export function hasIncompleteCrossDayTodos(document: Pick<SyncData, "todos">): boolean {
  for (const todo of document.todos ?? []) {
    const status = statusOf(todo);
    if (status === "deleted" || status === "permanently_deleted") continue;
    if (!CROSS_DAY_REPEATS.has(upperText(todo.repeat_type))) continue;
    const mode = upperText(todo.schedule_mode) || "DATE";
    const end = todo.end_date;
    if (mode !== "RANGE" || end === undefined || end === null || end === "") return true;
  }
  return false;
}

/** The document with the snapshot marker set when it passes the cross-day check, removed when not. */
export function markSnapshot(document: SyncData): { document: SyncData; complete: boolean } {
  const complete = !hasIncompleteCrossDayTodos(document);
  const marked: SyncData = { ...document };
  if (complete) marked.local_snapshot_schema_version = LOCAL_SNAPSHOT_SCHEMA_VERSION;
  else delete marked.local_snapshot_schema_version;
  return { document: marked, complete };
}

/**
 * Whether a snapshot may be shown before the first sync of a start. The marker alone is not
 * enough: automatic saving keeps the marker of the last run while later edits land in the same
 * document, so the todos are checked again.
 */
export function isShowableSnapshot(snapshot: SyncData | null | undefined): snapshot is SyncData {
  return (
    !!snapshot &&
    snapshot.local_snapshot_schema_version === LOCAL_SNAPSHOT_SCHEMA_VERSION &&
    !hasIncompleteCrossDayTodos(snapshot)
  );
}

// ---- local changes made during a run --------------------------------------------------------

/**
 * A run works on its own copy and installs its result whole. Records the user changed in memory
 * meanwhile are the records of `current` that are not the very objects of `base` (every change
 * replaces the whole record, and an untouched collection keeps its array), and they are merged
 * into the result by the usual rule, so a local edit made during the run survives unless the
 * service holds a later one.
 */
export function reapplyLocalChanges(result: SyncData, base: SyncData, current: SyncData): SyncData {
  if (current === base || !current) return result;
  let merged: SyncData | null = null;
  for (const key of SYNC_ARRAY_KEYS) {
    const before = base?.[key];
    const after = current[key];
    if (before === after || !Array.isArray(after)) continue;
    const known = new Set<unknown>(Array.isArray(before) ? before : []);
    const changed = (after as EntityRecord[]).filter((record) => !known.has(record));
    if (changed.length === 0) continue;
    merged ??= { ...result };
    (merged as SyncCollections)[key] = mergeEntities(result[key] as EntityRecord[], changed) as never;
  }
  return merged ? markSnapshot(merged).document : result;
}

// ---- the run --------------------------------------------------------------------------------

/** The outbox sent in queue order, then cleared. Any failure leaves it whole for the next run. */
async function replayOutbox(host: SyncHost, session: SyncSession): Promise<void> {
  const items = await host.store.loadOutbox(session.userId);
  if (items.length === 0) return;
  await sendUploads(host.api, session.token, routeUploads(collectOutbox(items)));
  await clearReplayedOutbox(host.store, session.userId, items);
}

function isExpiredSession(error: unknown): boolean {
  return error instanceof ApiError && error.status === 401;
}

function cursorOf(answer: { last_sync_timestamp?: unknown } | null | undefined): number {
  const value = answer?.last_sync_timestamp;
  return typeof value === "number" && Number.isFinite(value) ? value : now();
}

interface Download {
  document: SyncData;
  failedDomains: SyncDomain[];
  /** Cursors to store once the result is saved. */
  cursors: Partial<Record<SyncDomain, number>>;
}

/**
 * Everything at once. An optional domain that failed keeps its local collections (merged with
 * whatever the "sync" answer carried for them) and its cursor, so a passing network fault never
 * empties goals or plans.
 */
async function downloadFull(host: SyncHost, token: string, local: SyncData): Promise<Download> {
  const { data, failures } = await host.api.downloadAllDomains(token);
  const expired = failures.find((failure) => isExpiredSession(failure.error));
  if (expired) throw expired.error;
  const document = normalizeSyncData(data);
  const failedDomains = failures.map((failure) => failure.domain);
  for (const domain of failedDomains) {
    for (const key of downloadOf(domain).collections) {
      (document as SyncCollections)[key] = mergeEntities(local[key] as EntityRecord[], document[key]) as never;
    }
  }
  const cursor = cursorOf(document);
  const cursors: Download["cursors"] = {};
  for (const domain of SYNC_DOMAINS) if (!failedDomains.includes(domain)) cursors[domain] = cursor;
  return { document, failedDomains, cursors };
}

/** Domain by domain from the stored cursors, one after another; a failing domain is skipped. */
async function downloadIncremental(host: SyncHost, session: SyncSession, local: SyncData): Promise<Download> {
  const stored = loadSyncCursors(session.userId, host.cursorStorage);
  let document = local;
  const failedDomains: SyncDomain[] = [];
  const cursors: Download["cursors"] = {};
  for (const domain of SYNC_DOMAINS) {
    try {
      const answer = await host.api.downloadDomain(session.token, domain, stored[domain]);
      document = mergeSyncData(document, answer);
      cursors[domain] = cursorOf(answer);
    } catch (error) {
      // A rejected token fails every domain alike: that is an expired sign-in, not a partial sync.
      if (isExpiredSession(error)) throw error;
      failedDomains.push(domain);
    }
  }
  return { document, failedDomains, cursors };
}

function storeCursors(host: SyncHost, session: SyncSession, mode: SyncMode, download: Download): void {
  const values = Object.values(download.cursors);
  if (mode === "full" && download.failedDomains.length === 0 && values.length > 0) {
    resetSyncCursors(session.userId, values[0], host.cursorStorage);
    return;
  }
  for (const domain of SYNC_DOMAINS) {
    const cursor = download.cursors[domain];
    if (cursor !== undefined) saveSyncCursor(session.userId, domain, cursor, host.cursorStorage);
  }
}

function sameSession(a: SyncSession | null, b: SyncSession): boolean {
  return !!a && a.token === b.token && a.userId === b.userId;
}

export interface SyncOptions {
  mode?: SyncMode;
  /** Whether a successful run says so; failures are always shown. */
  announce?: boolean;
}

/**
 * One sync run for the signed-in user. Runs may overlap; each works on its own copy, and only a
 * run that is still current (no sign-out or new sign-in since it began) installs its result and
 * shows messages. Its result is saved as the user's snapshot in any case.
 */
export async function runSync(host: SyncHost, { mode = "incremental", announce = true }: SyncOptions = {}): Promise<SyncOutcome> {
  const session = host.session();
  if (!session?.token || !session.userId) return { status: "skipped", current: true, failedDomains: [] };
  const generation = host.generation();
  const isCurrent = () => host.generation() === generation;
  const base = host.data();
  const showsLoading = mode === "full";
  if (showsLoading) host.setLoading(true);
  let expired = false;
  try {
    await replayOutbox(host, session);
    const snapshot = await host.store.loadSnapshot(session.userId);
    const local = normalizeSyncData(snapshot ?? base);
    const download =
      mode === "full" ? await downloadFull(host, session.token, local) : await downloadIncremental(host, session, local);
    const { document, complete } = markSnapshot(download.document);
    const text = JSON.stringify(document);
    await host.store.saveSnapshot(session.userId, document, text);

    const current = isCurrent();
    // Cursors move only after the snapshot holds what they point past; a stale run leaves them
    // alone, so a sign-out's removal of them stands.
    if (current) storeCursors(host, session, mode, download);
    if (current && sameSession(host.session(), session)) {
      host.install((inMemory) => reapplyLocalChanges(document, base, inMemory), text);
    }
    if (current) {
      if (download.failedDomains.length > 0) host.showMessage(partialFailureMessage(download.failedDomains));
      else if (announce) host.showMessage(complete ? SYNCED_MESSAGE : CROSS_DAY_INCOMPLETE_MESSAGE);
    }
    return { status: "synced", current, failedDomains: download.failedDomains };
  } catch (error) {
    const current = isCurrent();
    if (current) {
      if (isExpiredSession(error)) {
        expired = true;
        host.expireSession();
        host.showMessage(SESSION_EXPIRED_MESSAGE);
      } else {
        host.showMessage(errorMessage(error, SYNC_FAILED_MESSAGE));
      }
    }
    return { status: "failed", current, failedDomains: [], error };
  } finally {
    if (showsLoading && (isCurrent() || expired)) host.setLoading(false);
  }
}

// ---- start-up -------------------------------------------------------------------------------

export interface StartupHost extends SyncHost {
  /** The user storage id whose start-up step has run since the last sign-in or sign-out. */
  loadedUserId(): string | null;
  markLoaded(userId: string): void;
  /** Turns automatic snapshot saving on for the signed-in user. */
  enableAutoSave(): void;
}

/**
 * Once per sign-in: show the user's snapshot at once when it may be shown, then sync. A snapshot
 * that may be shown allows a silent incremental run; anything else gets an announced full run.
 * Resolves null when there was nothing to do or the step went stale.
 */
export async function runStartupStep(host: StartupHost): Promise<SyncOutcome | null> {
  const session = host.session();
  if (!session?.token || !session.userId || host.loadedUserId() === session.userId) return null;
  host.markLoaded(session.userId);
  const generation = host.generation();
  const base = host.data();
  let snapshot: SyncData | null = null;
  try {
    snapshot = await host.store.loadSnapshot(session.userId);
  } catch {
    snapshot = null;
  }
  if (host.generation() !== generation) return null;
  const showable = isShowableSnapshot(snapshot);
  if (showable && sameSession(host.session(), session)) {
    const shown = snapshot as SyncData;
    host.install((inMemory) => reapplyLocalChanges(shown, base, inMemory), JSON.stringify(shown));
  }
  host.enableAutoSave();
  return runSync(host, showable ? { mode: "incremental", announce: false } : { mode: "full", announce: true });
}

// ---- automatic snapshot saving --------------------------------------------------------------

/** The document's JSON text when it differs from the last saved text, else null (nothing to save). */
export function snapshotTextToSave(document: SyncData, lastSavedText: string | null | undefined): string | null {
  const text = JSON.stringify(document);
  return text === lastSavedText ? null : text;
}

/**
 * Saves the in-memory document when its text changed since the last save. `saved` is the store's
 * remembered text; a failed save forgets it so the next change tries again. Failures are silent.
 * Resolves true when it wrote.
 */
export async function autoSaveSnapshot(
  store: LocalStore,
  userId: string,
  document: SyncData,
  saved: { current: string | null },
): Promise<boolean> {
  const text = snapshotTextToSave(document, saved.current);
  if (text === null) return false;
  saved.current = text;
  try {
    await store.saveSnapshot(userId, document, text);
    return true;
  } catch {
    if (saved.current === text) saved.current = null;
    return false;
  }
}
