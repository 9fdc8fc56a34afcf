import type { Todo, TodoExecutionRecord } from "../model/entities";
import { isGone } from "../model/status";
import { uuid } from "../model/uuid";
import { advanceTodoOccurrence } from "./occurrences";
import { normalizedRepeatType } from "./repeat";
import {
  normalizeTodoDate,
  todoDateTimestamp,
  todoStartDate,
  usesSeriesExecution,
} from "./todoDates";

export const OCCURRENCE_COMPLETED_MESSAGE = "本期待办已完成";
export const TODO_COMPLETED_MESSAGE = "待办已完成";
export const TODO_RESTORED_MESSAGE = "待办已恢复";

/** What ticking or unticking a todo changes: whole records to write, and the message to show. */
export interface TodoCompletionChange<T extends Todo> {
  /** The toggled todo first, then the follower created for the next occurrence, if any. */
  todos: T[];
  /** Execution records to write: the current occurrence's, then the next one's, if any. */
  executionRecords: TodoExecutionRecord[];
  message: string;
}

/** A dated, top-level todo whose repeat rule the completion toggle has to follow. */
export function isRepeatingOccurrence(todo: Todo): boolean {
  return (
    !todo.parent_id &&
    todoStartDate(todo) !== "" &&
    normalizedRepeatType(todo.repeat_type) !== "NONE"
  );
}

/** Occurrence day of an execution record; older records carry `cycle_date` instead. */
export function executionRecordDate(record: TodoExecutionRecord): string {
  return normalizeTodoDate(record.scheduled_at) || normalizeTodoDate(record.cycle_date);
}

/** The live execution record of a todo's occurrence on a day, if there is one. */
export function findExecutionRecord(
  records: readonly TodoExecutionRecord[],
  todoId: string,
  key: string,
): TodoExecutionRecord | undefined {
  return records.find(
    (record) => record.todo_id === todoId && !isGone(record) && executionRecordDate(record) === key,
  );
}

function withCompletion<T extends Todo>(todo: T, completed: boolean, now: number): T {
  const completedAt = completed ? now : null;
  return { ...todo, is_completed: completed, completed_at: completedAt, updated_at: now };
}

/** A new execution record for the todo's current occurrence, still to be done. */
export function scheduledExecutionRecord(
  todo: Todo,
  now: number,
  newId: () => string = uuid,
): TodoExecutionRecord {
  return {
    id: newId(),
    todo_id: todo.id,
    scheduled_at: todoDateTimestamp(todo.due_date) ?? undefined,
    execution_status: "scheduled",
    completed_at: null,
    sub_todo_snapshot: "[]",
    status: "active",
    created_at: now,
    updated_at: now,
  };
}

/** The current occurrence's record, created when missing, in its new state. */
function writtenRecord(
  todo: Todo,
  records: readonly TodoExecutionRecord[],
  completed: boolean,
  now: number,
  newId: () => string,
): TodoExecutionRecord {
  const existing = findExecutionRecord(records, todo.id, todoStartDate(todo));
  const base = existing ?? scheduledExecutionRecord(todo, now, newId);
  return {
    ...base,
    scheduled_at: todoDateTimestamp(todo.due_date) ?? undefined,
    execution_status: completed ? "completed" : "scheduled",
    completed_at: completed ? now : null,
    sub_todo_snapshot: typeof base.sub_todo_snapshot === "string" ? base.sub_todo_snapshot : "[]",
    status: "active",
    updated_at: now,
  };
}

/**
 * Ticks or unticks a todo. A repeating occurrence of the single-execution model stays behind
 * completed and gets a follower todo for the next occurrence; a series master records the
 * occurrence in its execution record and moves on to the next one, and stays completed only when
 * the series has none left. Unticking never moves a date back or removes a follower.
 */
export function toggleTodoCompletion<T extends Todo>(
  todo: T,
  executionRecords: readonly TodoExecutionRecord[],
  now: number,
  newId: () => string = uuid,
): TodoCompletionChange<T> {
  const completing = todo.is_completed !== true;
  if (!isRepeatingOccurrence(todo)) {
    return {
      todos: [withCompletion(todo, completing, now)],
      executionRecords: [],
      message: completing ? TODO_COMPLETED_MESSAGE : TODO_RESTORED_MESSAGE,
    };
  }
  const message = completing ? OCCURRENCE_COMPLETED_MESSAGE : TODO_RESTORED_MESSAGE;

  if (!usesSeriesExecution(todo)) {
    const toggled = withCompletion(todo, completing, now);
    const next = completing ? advanceTodoOccurrence(todo, now) : null;
    const todos = next ? [toggled, { ...next, id: newId(), created_at: now }] : [toggled];
    return { todos, executionRecords: [], message };
  }

  const current = writtenRecord(todo, executionRecords, completing, now, newId);
  if (!completing) {
    return { todos: [withCompletion(todo, false, now)], executionRecords: [current], message };
  }
  const next = advanceTodoOccurrence(todo, now);
  if (!next) {
    return { todos: [withCompletion(todo, true, now)], executionRecords: [current], message };
  }
  // Another client may already have scheduled the next occurrence; one record per occurrence.
  const nextKey = todoStartDate(next);
  const hasNextRecord = findExecutionRecord(executionRecords, todo.id, nextKey) !== undefined;
  const records = hasNextRecord ? [current] : [current, scheduledExecutionRecord(next, now, newId)];
  return { todos: [next], executionRecords: records, message };
}
