import { createInitialUiState, type UiState } from "../appState";
import type { SyncData } from "../../model/entities";
import { normalizeSyncData } from "../syncDocument";
import { planUploads, type ActionContext, type ActionOutcome, type DataActionPlan, type RecordChange } from "./effect";

// Small documents and a fixed clock for the action tests.

export const NOW = Date.UTC(2025, 2, 15, 2, 0, 0); // 15 March 2025, 10:00 in Shanghai
export const EARLIER = NOW - 86_400_000;

export function doc(collections: Partial<SyncData> = {}): SyncData {
  return normalizeSyncData(collections);
}

/** An id source that counts: "id-1", "id-2", … */
export function counter(prefix = "id"): () => string {
  let next = 0;
  return () => `${prefix}-${++next}`;
}

export function context(data: SyncData, ui: Partial<UiState> = {}): ActionContext {
  return { data, ui: { ...createInitialUiState("/app/tasks"), ...ui }, now: NOW, newId: counter() };
}

/** The outcome as a plan; fails the test when the action refused or did nothing. */
export function planOf(outcome: ActionOutcome): DataActionPlan {
  if (outcome === null || "refusal" in outcome) throw new Error(`expected a plan, got ${JSON.stringify(outcome)}`);
  return outcome;
}

/** The changed records of one collection. */
export function changesOf(plan: DataActionPlan, key: RecordChange["key"]) {
  return plan.changes.filter((change) => change.key === key).flatMap((change) => change.records);
}

/** The upload calls the runner sends for the plan, as "call:key,key" for short order assertions. */
export function uploadShape(plan: DataActionPlan): string[] {
  return planUploads(plan).map((upload) =>
    Array.isArray(upload.body) || upload.call === "updateTodo"
      ? upload.call
      : `${upload.call}:${Object.keys(upload.body).join(",")}`,
  );
}
