import { describe, expect, it } from "vitest";
import type { Todo, TodoExecutionRecord } from "../model/entities";
import { toggleTodoCompletion } from "./completion";
import { useTimeZone } from "./testTimeZone";
import { normalizeTodoDate } from "./todoDates";

/** Stored fields as any client may have written them, texts for dates included. */
type StoredFields = Record<string, unknown>;

useTimeZone("Asia/Shanghai");

const midnight = (key: string) => new Date(`${key}T00:00:00+08:00`).getTime();
const NOW = midnight("2025-03-01") + 10 * 3_600_000;

function ids(): () => string {
  let next = 0;
  return () => `new-${++next}`;
}

function todo(fields: StoredFields): Todo {
  return { id: "t1", name: "背单词", due_date: midnight("2025-03-01"), is_completed: false, ...fields } as Todo;
}

const dates = (todos: Todo[]) => todos.map((item) => normalizeTodoDate(item.due_date));

describe("a todo without a repeat", () => {
  it("flips its completion", () => {
    const done = toggleTodoCompletion(todo({}), [], NOW, ids());
    expect(done.todos).toEqual([{ ...todo({}), is_completed: true, completed_at: NOW, updated_at: NOW }]);
    expect(done.message).toBe("待办已完成");
    const undone = toggleTodoCompletion(done.todos[0], [], NOW + 1, ids());
    expect(undone.todos[0]).toMatchObject({ is_completed: false, completed_at: null });
    expect(undone.message).toBe("待办已恢复");
  });

  it("treats a repeating sub-todo as a plain one", () => {
    const change = toggleTodoCompletion(todo({ parent_id: "p", repeat_type: "DAILY" }), [], NOW, ids());
    expect(change.todos).toHaveLength(1);
    expect(change.message).toBe("待办已完成");
  });
});

describe("single-execution model", () => {
  const daily = todo({ repeat_type: "DAILY", execution_model_version: 1, repeat_end_count: 3 });

  it("leaves the completed occurrence behind and creates its follower", () => {
    const change = toggleTodoCompletion(daily, [], NOW, ids());
    const [done, follower] = change.todos;
    expect(done).toMatchObject({ id: "t1", is_completed: true, completed_at: NOW });
    expect(follower).toMatchObject({ id: "new-1", created_at: NOW, is_completed: false, repeat_end_count: 2 });
    expect(dates(change.todos)).toEqual(["2025-03-01", "2025-03-02"]);
    expect(change.executionRecords).toEqual([]);
    expect(change.message).toBe("本期待办已完成");
  });

  it("creates no follower after the last occurrence, and unticking keeps the date", () => {
    const last = { ...daily, repeat_end_count: 1 };
    expect(toggleTodoCompletion(last, [], NOW, ids()).todos).toHaveLength(1);
    const undone = toggleTodoCompletion({ ...last, is_completed: true, completed_at: NOW }, [], NOW, ids());
    expect(undone.todos).toEqual([{ ...last, is_completed: false, completed_at: null, updated_at: NOW }]);
    expect(undone.message).toBe("待办已恢复");
  });
});

describe("series-execution model", () => {
  const master = todo({ repeat_type: "WEEKLY", execution_model_version: 2, repeat_end_count: 3, repeat_series_id: "t1" });
  const scheduled: TodoExecutionRecord = {
    id: "r1",
    todo_id: "t1",
    scheduled_at: midnight("2025-03-01"),
    execution_status: "scheduled",
    completed_at: null,
    sub_todo_snapshot: '[{"name":"a"}]',
    status: "active",
    created_at: 5,
    updated_at: 5,
  };

  it("completes the occurrence's record, moves the master on and schedules the next", () => {
    const change = toggleTodoCompletion(master, [scheduled], NOW, ids());
    expect(change.todos).toHaveLength(1);
    expect(change.todos[0]).toMatchObject({ id: "t1", is_completed: false, repeat_end_count: 2 });
    expect(dates(change.todos)).toEqual(["2025-03-08"]);
    expect(change.executionRecords).toEqual([
      { ...scheduled, execution_status: "completed", completed_at: NOW, updated_at: NOW },
      {
        id: "new-1",
        todo_id: "t1",
        scheduled_at: midnight("2025-03-08"),
        execution_status: "scheduled",
        completed_at: null,
        sub_todo_snapshot: "[]",
        status: "active",
        created_at: NOW,
        updated_at: NOW,
      },
    ]);
    expect(change.message).toBe("本期待办已完成");
  });

  it("creates the record when the occurrence has none, matching older cycle dates and skipping deleted ones", () => {
    const older = { ...scheduled, id: "old", scheduled_at: undefined, cycle_date: "2025-03-01" };
    const deleted = { ...scheduled, id: "gone", status: "deleted" };
    expect(toggleTodoCompletion(master, [deleted, older], NOW, ids()).executionRecords[0]).toMatchObject({
      id: "old",
      scheduled_at: midnight("2025-03-01"),
      execution_status: "completed",
    });
    expect(toggleTodoCompletion(master, [deleted], NOW, ids()).executionRecords[0]).toMatchObject({
      id: "new-1",
      created_at: NOW,
      sub_todo_snapshot: "[]",
      execution_status: "completed",
    });
  });

  it("does not schedule an occurrence twice", () => {
    const next = { ...scheduled, id: "r2", scheduled_at: midnight("2025-03-08") };
    expect(toggleTodoCompletion(master, [scheduled, next], NOW, ids()).executionRecords.map((r) => r.id)).toEqual(["r1"]);
  });

  it("leaves the master completed when the series has no next occurrence", () => {
    const change = toggleTodoCompletion({ ...master, repeat_end_count: 1 }, [scheduled], NOW, ids());
    expect(change.todos[0]).toMatchObject({ is_completed: true, completed_at: NOW, repeat_end_count: 1 });
    expect(dates(change.todos)).toEqual(["2025-03-01"]);
    expect(change.executionRecords).toHaveLength(1);
  });

  it("unticking reopens the record and the master without moving its date", () => {
    const done = { ...scheduled, execution_status: "COMPLETED", completed_at: NOW };
    const change = toggleTodoCompletion({ ...master, is_completed: true, completed_at: NOW }, [done], NOW + 1, ids());
    expect(change.todos[0]).toMatchObject({ is_completed: false, completed_at: null });
    expect(dates(change.todos)).toEqual(["2025-03-01"]);
    expect(change.executionRecords).toEqual([{ ...done, execution_status: "scheduled", completed_at: null, updated_at: NOW + 1 }]);
    expect(change.message).toBe("待办已恢复");
  });
});
