import { describe, expect, it } from "vitest";
import { assembleFullDownload } from "./downloads";

describe("full download", () => {
  it("falls back to the sync answer only for collections the task and todo answers lack", () => {
    const document = assembleFullDownload({
      sync: { task_items: [{ id: "s" }], todo_execution_records: [{ id: "x" }] },
      task: { task_items: [{ id: "t" }] },
      todo: {},
    });
    expect(document.task_items).toEqual([{ id: "t" }]);
    expect(document.todo_execution_records).toEqual([{ id: "x" }]);
    expect(document.last_sync_timestamp).toBeNull();
    expect("sync_time" in document).toBe(false);
  });
});
