import type { SyncArrayKey } from "../model/entities";

// Which collection travels by which call: every download domain with its path and the
// collections its answer carries, every upload call with its path, the client method that sends
// it and the collections its body may hold. The client, the upload routing and the outbox replay
// all read these two tables; the service reads the same ones from server/src/sync_contract.json,
// and syncContract.test.ts keeps the two copies equal. Paths are relative to the service's base
// URL, as the client requests them.

interface DownloadEntry {
  domain: string;
  path: string;
  collections: readonly SyncArrayKey[];
}

interface UploadEntry {
  domain: string;
  path: string;
  method: string;
  collections: readonly SyncArrayKey[];
  /** Collections the body leaves out when the caller has none; every other one goes as a list. */
  onlyWhenGiven?: readonly SyncArrayKey[];
}

/** In the order a full download starts them. */
export const DOWNLOADS = [
  {
    domain: "sync",
    path: "api/sync/download",
    // Older services answer every collection of the sync upload here; the task and todo domains
    // carry their own, newer view of theirs.
    collections: [
      "focus_items",
      "focus_sessions",
      "focus_point_records",
      "event_records",
      "task_lists",
      "task_items",
      "todos",
      "todo_groups",
      "todo_execution_records",
    ],
  },
  { domain: "task", path: "api/task/sync-download", collections: ["task_lists", "task_items"] },
  { domain: "todo", path: "api/todo/sync-download", collections: ["todos", "todo_groups", "todo_execution_records"] },
  { domain: "goal", path: "api/goal/sync-download", collections: ["goals", "plan_groups", "plans", "plan_completion_records"] },
  { domain: "water", path: "api/water/sync-download", collections: ["water_goals", "water_records"] },
  { domain: "weight", path: "api/weight/sync-download", collections: ["weight_goals", "weight_records"] },
  { domain: "countdown", path: "api/countdown/sync-download", collections: ["countdowns"] },
] as const satisfies readonly DownloadEntry[];

/** In the order changed records are sent. */
export const UPLOADS = [
  {
    domain: "sync",
    path: "api/sync/upload",
    method: "uploadSync",
    collections: [
      "focus_items",
      "focus_sessions",
      "focus_point_records",
      "task_lists",
      "task_items",
      "event_records",
      "todos",
      "todo_groups",
      "todo_execution_records",
    ],
    // The service reads the three focus collections always and these only when present.
    onlyWhenGiven: ["task_lists", "task_items", "event_records", "todos", "todo_groups", "todo_execution_records"],
  },
  {
    domain: "goal",
    path: "api/goal/sync-upload",
    method: "uploadGoalData",
    collections: ["goals", "plan_groups", "plans", "plan_completion_records"],
  },
  { domain: "countdown", path: "api/countdown/sync-upload", method: "uploadCountdowns", collections: ["countdowns"] },
  { domain: "water", path: "api/water/sync-upload", method: "uploadWaterData", collections: ["water_goals", "water_records"] },
  { domain: "weight", path: "api/weight/sync-upload", method: "uploadWeightData", collections: ["weight_goals", "weight_records"] },
] as const satisfies readonly UploadEntry[];

export type SyncDomain = (typeof DOWNLOADS)[number]["domain"];
export type Download = Extract<(typeof DOWNLOADS)[number], { domain: SyncDomain }>;
export type UploadDomain = (typeof UPLOADS)[number]["domain"];
export type Upload<D extends UploadDomain = UploadDomain> = Extract<(typeof UPLOADS)[number], { domain: D }>;
export type UploadMethod = (typeof UPLOADS)[number]["method"];

export const SYNC_DOMAINS: readonly SyncDomain[] = DOWNLOADS.map((entry) => entry.domain);

export function downloadOf(domain: SyncDomain): Download {
  return DOWNLOADS.find((entry) => entry.domain === domain) as Download;
}

export function uploadOf<D extends UploadDomain>(domain: D): Upload<D> {
  return UPLOADS.find((entry) => entry.domain === domain) as Upload<D>;
}
