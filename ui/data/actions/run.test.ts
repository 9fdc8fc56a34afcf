import { describe, expect, it } from "vitest";
import { ApiError } from "../apiError";
import type { EntityRecord, SyncArrayKey } from "../../model/entities";
import type { UploadCall } from "../uploadRouting";
import { changed, type DataActionPlan } from "./effect";
import { MEMORY_ONLY_MESSAGE, runDataAction, type ActionRuntime } from "./run";

interface Trace {
  runtime: ActionRuntime;
  log: string[];
  queued: [SyncArrayKey, string][];
  messages: string[];
  current: { value: boolean };
}

/** A runtime that records what happens in order; uploads and queueing fail as told. */
function trace(options: { failUpload?: (call: UploadCall) => unknown; failQueue?: unknown } = {}): Trace {
  const log: string[] = [];
  const queued: [SyncArrayKey, string][] = [];
  const messages: string[] = [];
  const current = { value: true };
  const runtime: ActionRuntime = {
    apply: () => void log.push("apply"),
    upload: async (call) => {
      log.push(`upload ${call.call}`);
      const failure = options.failUpload?.(call);
      if (failure !== undefined) throw failure;
    },
    queue: async (key, record: EntityRecord) => {
      if (options.failQueue !== undefined) throw options.failQueue;
      queued.push([key, record.id]);
    },
    setMessage: (text) => void messages.push(text),
    holdBusy: () => {
      log.push("busy");
      return () => void log.push("idle");
    },
    isCurrent: () => current.value,
  };
  return { runtime, log, queued, messages, current };
}

const plan = (fields: Partial<DataActionPlan> = {}): DataActionPlan => ({
  changes: [changed("task_lists", [{ id: "L" }]), changed("plan_groups", [{ id: "G1" }, { id: "G2" }])],
  success: "完成",
  ...fields,
});

describe("runDataAction", () => {
  it("applies first, uploads in order and then reports success", async () => {
    const t = trace();
    await runDataAction(t.runtime, plan());
    expect(t.log).toEqual(["apply", "upload uploadSync", "upload uploadGoalData"]);
    expect(t.messages).toEqual(["完成"]);
    expect(t.queued).toEqual([]);
  });

  it("holds the loading bar of a busy action until the uploads end, failures included", async () => {
    const ok = trace();
    await runDataAction(ok.runtime, plan({ busy: true }));
    expect(ok.log).toEqual(["apply", "busy", "upload uploadSync", "upload uploadGoalData", "idle"]);
    const failing = trace({ failUpload: () => new Error("x") });
    await runDataAction(failing.runtime, plan({ busy: true }));
    expect(failing.log.at(-1)).toBe("idle");
  });

  it.each([
    ["the service's reason", new ApiError("服务器维护中"), undefined, "已保存本地，稍后同步：服务器维护中"],
    ["no reason", new ApiError(""), undefined, "已保存本地，稍后同步"],
    ["a reorder", "网络请求失败", "排序已保存本地，稍后同步", "排序已保存本地，稍后同步：网络请求失败"],
  ])("queues one outbox item per changed record when an upload fails (%s)", async (_, error, prefix, message) => {
    const t = trace({ failUpload: (call) => (call.call === "uploadGoalData" ? error : undefined) });
    await runDataAction(t.runtime, plan({ failurePrefix: prefix }));
    expect(t.queued).toEqual([
      ["task_lists", "L"],
      ["plan_groups", "G1"],
      ["plan_groups", "G2"],
    ]);
    expect(t.messages).toEqual([message]);
  });

  it("stops at the first failing upload", async () => {
    const t = trace({ failUpload: () => new Error("down") });
    await runDataAction(t.runtime, plan());
    expect(t.log).toEqual(["apply", "upload uploadSync"]);
  });

  it("says the change is only in memory when it cannot be queued either", async () => {
    const t = trace({ failUpload: () => new Error("down"), failQueue: new Error("磁盘已满") });
    await runDataAction(t.runtime, plan());
    expect(t.messages).toEqual([`${MEMORY_ONLY_MESSAGE}：磁盘已满`]);
    expect(t.messages[0]).not.toContain("已保存本地");
  });

  it("queues without uploading when there is no token", async () => {
    const t = trace();
    await runDataAction(t.runtime, plan({ withoutToken: true }), false);
    expect(t.log).toEqual(["apply"]);
    expect(t.queued).toHaveLength(3);
    expect(t.messages).toEqual([]);
  });

  it("drops the messages of an action whose account has changed meanwhile, but still queues", async () => {
    const t = trace({ failUpload: () => new Error("down") });
    const upload = t.runtime.upload;
    t.runtime.upload = async (call) => {
      t.current.value = false;
      return upload(call);
    };
    await runDataAction(t.runtime, plan());
    expect(t.queued).toHaveLength(3);
    expect(t.messages).toEqual([]);
  });

  it("only applies a plan without uploads (a dialog opened instead)", async () => {
    const t = trace();
    await runDataAction(t.runtime, { changes: [] });
    expect(t.log).toEqual(["apply"]);
    expect(t.messages).toEqual([]);
  });
});
