import { errorMessage } from "../apiError";
import type { EntityRecord, SyncArrayKey } from "../../model/entities";
import type { UploadCall } from "../uploadRouting";
import { SAVED_LOCALLY_MESSAGE, planUploads, type DataActionPlan } from "./effect";

// The one way a data action is carried out: apply at once, upload the calls its changes make in
// order, and when an upload fails keep every changed record in the outbox so the next sync sends
// it. The in-memory change is never undone.

/**
 * Shown when the upload failed and the records could not be queued either: the change is then
 * neither on the service nor waiting for the next sync, and the user must know.
 */
export const MEMORY_ONLY_MESSAGE = "上传失败且未能写入本地同步队列，更改目前只保存在内存中";

/** What the runner needs from the store; the provider binds it to the live state. */
export interface ActionRuntime {
  /** Applies the plan's records and view change to the current state. */
  apply(plan: DataActionPlan): void;
  upload(call: UploadCall): Promise<unknown>;
  /** Appends one outbox item for the record, for the user who made the change. */
  queue(key: SyncArrayKey, record: EntityRecord): Promise<void>;
  setMessage(text: string): void;
  /** Shows the loading bar; the returned function takes this hold back. */
  holdBusy(): () => void;
  /** False once the user signed out or in since the action started: its messages are dropped. */
  isCurrent(): boolean;
}

/** "prefix：reason", or the prefix alone when there is no reason to give. */
export function withReason(prefix: string, error: unknown): string {
  const reason = errorMessage(error, "");
  return reason === "" ? prefix : `${prefix}：${reason}`;
}

/** Queues every changed record; resolves with the first failure, or null when all were queued. */
async function queueAll(runtime: ActionRuntime, plan: DataActionPlan): Promise<{ error: unknown } | null> {
  let failure: { error: unknown } | null = null;
  for (const change of plan.changes) {
    for (const record of change.records) {
      try {
        await runtime.queue(change.key, record);
      } catch (error) {
        failure ??= { error };
      }
    }
  }
  return failure;
}

/**
 * Carries out a plan. `hasToken` false only reaches here for plans that run without one, whose
 * records are then queued instead of uploaded.
 */
export async function runDataAction(runtime: ActionRuntime, plan: DataActionPlan, hasToken = true): Promise<void> {
  runtime.apply(plan);
  const uploads = planUploads(plan);
  if (uploads.length === 0) {
    if (plan.success) runtime.setMessage(plan.success);
    return;
  }
  if (!hasToken) {
    const failure = await queueAll(runtime, plan);
    if (failure && runtime.isCurrent()) runtime.setMessage(withReason(MEMORY_ONLY_MESSAGE, failure.error));
    return;
  }

  const release = plan.busy ? runtime.holdBusy() : null;
  try {
    for (const call of uploads) await runtime.upload(call);
    if (plan.success && runtime.isCurrent()) runtime.setMessage(plan.success);
  } catch (uploadError) {
    const failure = await queueAll(runtime, plan);
    if (!runtime.isCurrent()) return;
    runtime.setMessage(
      failure
        ? withReason(MEMORY_ONLY_MESSAGE, errorMessage(failure.error, "") || uploadError)
        : withReason(plan.failurePrefix ?? SAVED_LOCALLY_MESSAGE, uploadError),
    );
  } finally {
    release?.();
  }
}
