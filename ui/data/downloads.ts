import { SYNC_ARRAY_KEYS, type EntityRecord, type SyncArrayKey, type SyncData } from "../model/entities";
import { isPlainObject } from "../model/json";
import { DOWNLOADS, downloadOf, type SyncDomain } from "./syncContract";

// Download requests and the assembly of a full download's answers into one document.

/** A full download fails as a whole only when one of these fails. */
export const REQUIRED_DOMAINS: readonly SyncDomain[] = ["sync", "todo"];

export function downloadPath(domain: SyncDomain, cursor?: number | string | null): string {
  const base = downloadOf(domain).path;
  const given = cursor !== undefined && cursor !== null && cursor !== "";
  return given ? `${base}?last_sync_time=${encodeURIComponent(String(cursor))}` : base;
}

/** One domain's download answer: some collections and the new cursor. */
export type DomainAnswer = Partial<Record<SyncArrayKey, EntityRecord[]>> & {
  last_sync_timestamp?: number | null;
  sync_time?: unknown;
  [key: string]: unknown;
};

export interface FullDownload {
  /** The assembled document (not yet normalised). */
  data: SyncData;
  /** Optional domains whose download failed, with the failure; their collections are empty. */
  failures: { domain: SyncDomain; error: unknown }[];
}

function carries(domain: SyncDomain, key: SyncArrayKey): boolean {
  return (downloadOf(domain).collections as readonly SyncArrayKey[]).includes(key);
}

/** The domains other than "sync" whose answer carries the collection. */
function ownDomains(key: SyncArrayKey): SyncDomain[] {
  return DOWNLOADS.filter((entry) => entry.domain !== "sync" && carries(entry.domain, key)).map((entry) => entry.domain);
}

/**
 * The seven answers of a full download as one document: every key of the sync, task, todo and
 * goal answers (later ones winning), then each collection from the domain that owns it, the
 * collections the sync answer carries besides its own (task and todo) falling back to it, and
 * the sync answer's markers.
 */
export function assembleFullDownload(answers: Partial<Record<SyncDomain, unknown>>): SyncData {
  const answer = (domain: SyncDomain): Record<string, unknown> => {
    const value = answers[domain];
    return isPlainObject(value) ? value : {};
  };
  const sync = answer("sync");
  const document: Record<string, unknown> = {};
  for (const domain of ["sync", "task", "todo", "goal"] as const) Object.assign(document, answer(domain));
  const take = (key: SyncArrayKey, domains: readonly SyncDomain[]) => {
    const found = domains.map(answer).find((source) => Array.isArray(source[key]));
    document[key] = found ? found[key] : [];
  };
  for (const key of downloadOf("sync").collections) {
    if (ownDomains(key).length === 0) take(key, ["sync"]);
  }
  for (const key of SYNC_ARRAY_KEYS) {
    const own = ownDomains(key);
    if (own.length > 0) take(key, carries("sync", key) ? [...own, "sync"] : own);
  }
  if ("sync_time" in sync) document.sync_time = sync.sync_time;
  else delete document.sync_time;
  document.last_sync_timestamp = sync.last_sync_timestamp ?? null;
  return document as SyncData;
}
