import { describe, expect, it } from "vitest";
import {
  isActiveEvent,
  isActiveEventRecord,
  isActiveFocusSession,
  isActiveTaskItem,
  isActiveTodo,
  isEventTaskItem,
  isGone,
  isRecordVisibleEvent,
  isTopLevelTodo,
  isTrashed,
} from "./status";

type Predicate = (record: never) => boolean;

describe("status predicates", () => {
  it.each<[string, Predicate, unknown, boolean]>([
    ["task item: missing status is active", isActiveTaskItem, { id: "i" }, true],
    ["task item: hidden", isActiveTaskItem, { id: "i", is_visible: false }, false],
    ["task item: deleted in capitals", isActiveTaskItem, { id: "i", status: "DELETED" }, false],
    ["event task item: type in lower case", isEventTaskItem, { id: "i", type: "event_item" }, true],
    ["event task item: a goal item", isEventTaskItem, { id: "i", type: "GOAL" }, false],
    ["event: missing status is normal", isActiveEvent, { id: "e" }, true],
    ["event: archived is not active", isActiveEvent, { id: "e", status: "archived" }, false],
    ["event: Normal in any case", isActiveEvent, { id: "e", status: "Normal" }, true],
    ["record-visible event: archived", isRecordVisibleEvent, { id: "e", status: "ARCHIVED" }, true],
    ["record-visible event: missing status does not count", isRecordVisibleEvent, { id: "e" }, false],
    ["record-visible event: tombstone", isRecordVisibleEvent, { id: "e", status: "permanently_deleted" }, false],
    ["event record: missing status is active", isActiveEventRecord, { id: "r" }, true],
    ["event record: deleted", isActiveEventRecord, { id: "r", status: "deleted" }, false],
    ["session: normal with duration", isActiveFocusSession, { id: "s", duration: 1 }, true],
    ["session: duration as text", isActiveFocusSession, { id: "s", duration: "90" }, true],
    ["session: zero duration", isActiveFocusSession, { id: "s", duration: 0 }, false],
    ["session: no duration", isActiveFocusSession, { id: "s" }, false],
    ["session: deleted", isActiveFocusSession, { id: "s", status: "deleted", duration: 60 }, false],
    ["todo: ABANDONED is not active", isActiveTodo, { id: "t", status: "ABANDONED" }, false],
    ["todo: blank status is active", isActiveTodo, { id: "t", status: " " }, true],
    ["top-level todo: sub-todo", isTopLevelTodo, { id: "t", parent_id: "p" }, false],
    ["top-level todo: null parent", isTopLevelTodo, { id: "t", parent_id: null }, true],
    ["top-level todo: deleted", isTopLevelTodo, { id: "t", status: "deleted" }, false],
  ])("%s", (_label, predicate, record, expected) => {
    expect(predicate(record as never)).toBe(expected);
  });

  it.each<Predicate>([
    isActiveTaskItem,
    isEventTaskItem,
    isActiveEvent,
    isRecordVisibleEvent,
    isActiveEventRecord,
    isActiveFocusSession,
    isActiveTodo,
    isTopLevelTodo,
    isTrashed,
  ])("%o is false for a missing record", (predicate) => {
    expect(predicate(undefined as never)).toBe(false);
    expect(predicate(null as never)).toBe(false);
  });
});

describe("gone and trashed", () => {
  it.each<[unknown, boolean, boolean]>([
    [{ id: "a" }, false, false],
    [{ id: "a", status: "active" }, false, false],
    [{ id: "a", status: "archived" }, false, false],
    [{ id: "a", status: "ABANDONED" }, false, false],
    [{ id: "a", status: "Deleted" }, true, true],
    [{ id: "a", status: "permanently_deleted" }, true, false],
    [{ id: "a", status: "PERMANENTLY_DELETED" }, true, false],
    [undefined, true, false],
  ])("%j: gone %s, in the trash %s", (record, gone, trashed) => {
    expect(isGone(record as never)).toBe(gone);
    expect(isTrashed(record as never)).toBe(trashed);
  });
});
