import { describe, expect, it } from "vitest";
import type { SyncArrayKey } from "../model/entities";
import { createOutboxItem, type OutboxItem } from "./outbox";
import { uploadOf, type UploadDomain } from "./syncContract";
import type { UploadLists } from "./uploadBodies";
import { collectOutbox, routeUploads, sendUploads, type UploadApi, type UploadCall } from "./uploadRouting";

describe("upload routing", () => {
  it.each<[SyncArrayKey, UploadDomain]>([
    ["goals", "goal"],
    ["plan_groups", "goal"],
    ["plans", "goal"],
    ["plan_completion_records", "goal"],
    ["countdowns", "countdown"],
    ["water_goals", "water"],
    ["water_records", "water"],
    ["weight_goals", "weight"],
    ["weight_records", "weight"],
    ["todos", "sync"],
    ["task_lists", "sync"],
    ["focus_sessions", "sync"],
    ["todo_execution_records", "sync"],
  ])("%s goes to the %s upload", (key, target) => {
    expect(routeUploads({ [key]: [{ id: "r" }] }).map((upload) => upload.call)).toEqual([uploadOf(target).method]);
  });

  it("builds one body per call and none for a call without records", () => {
    const bodies = routeUploads({
      plans: [{ id: "p" }],
      water_records: [{ id: "w" }],
      countdowns: [{ id: "c" }],
      todos: [],
    });
    expect(bodies).toEqual([
      { call: "uploadGoalData", body: { plans: [{ id: "p" }] } },
      { call: "uploadCountdowns", body: [{ id: "c" }] },
      { call: "uploadWaterData", body: { water_records: [{ id: "w" }] } },
    ]);
  });

  const todo = { id: "t" };
  const item = { id: "i" };
  const group = { id: "g" };
  it.each<[string, UploadLists, UploadDomain[] | undefined, UploadCall[]]>([
    [
      "an empty list rides along in a call that goes, in the call's order",
      { todo_execution_records: [], todos: [todo] },
      undefined,
      [{ call: "uploadSync", body: { todos: [todo], todo_execution_records: [] } }],
    ],
    ["named calls go in the named order", { task_items: [item], plan_groups: [group] }, ["goal", "sync"], [
      { call: "uploadGoalData", body: { plan_groups: [group] } },
      { call: "uploadSync", body: { task_items: [item] } },
    ]],
    ["a named call goes without records", { task_items: [item], goals: [] }, ["sync", "goal"], [
      { call: "uploadSync", body: { task_items: [item] } },
      { call: "uploadGoalData", body: { goals: [] } },
    ]],
    ["a call left out of the named ones does not go", { task_items: [item], plan_groups: [group] }, ["goal"], [
      { call: "uploadGoalData", body: { plan_groups: [group] } },
    ]],
  ])("%s", (_, lists, calls, expected) => {
    const routed = routeUploads(lists, calls);
    expect(routed).toEqual(expected);
    expect(routed.map((upload) => Object.keys(upload.body))).toEqual(expected.map((upload) => Object.keys(upload.body)));
  });

  it("sends sync, goal, countdown, water and weight in this order and stops at the first failure", async () => {
    const sent: string[] = [];
    const api = (failAt?: string): UploadApi => {
      const call = (name: string) => async () => {
        sent.push(name);
        if (name === failAt) throw new Error(`${name} failed`);
      };
      return {
        uploadSync: call("sync"),
        uploadGoalData: call("goal"),
        uploadCountdowns: call("countdown"),
        uploadWaterData: call("water"),
        uploadWeightData: call("weight"),
        updateTodo: call("todo"),
      };
    };
    const bodies = routeUploads({
      weight_records: [{ id: "1" }],
      water_goals: [{ id: "2" }],
      countdowns: [{ id: "3" }],
      goals: [{ id: "4" }],
      event_records: [{ id: "5" }],
    });
    await sendUploads(api(), "t", bodies);
    expect(sent).toEqual(["sync", "goal", "countdown", "water", "weight"]);
    sent.length = 0;
    await expect(sendUploads(api("goal"), "t", bodies)).rejects.toThrow("goal failed");
    expect(sent).toEqual(["sync", "goal"]);
  });

  it("collects upsert items per collection in queue order", () => {
    const older = createOutboxItem("todos", "t", { id: "t", name: "旧", updated_at: 1 });
    const plan = createOutboxItem("plans", "p", { id: "p" });
    const newer = createOutboxItem("todos", "t", { id: "t", name: "新", updated_at: 2 });
    const removal = { ...createOutboxItem("todos", "x", { id: "x" }), op: "delete" } as unknown as OutboxItem;
    const stray = { ...createOutboxItem("todos", "y", { id: "y" }), entity: "unknown" } as unknown as OutboxItem;
    const empty = { ...createOutboxItem("todos", "z", { id: "z" }), payload: null } as unknown as OutboxItem;
    expect(collectOutbox([older, plan, removal, newer, stray, empty])).toEqual({
      todos: [older.payload, newer.payload],
      plans: [plan.payload],
    });
  });
});
