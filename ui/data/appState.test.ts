import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetClock, setClock } from "../schedule/clock";
import { useTimeZone } from "../schedule/testTimeZone";
import {
  GenerationCounter,
  createInitialAppState,
  createInitialUiState,
  ensureSelectionState,
  normalizeViewMode,
  resetAccountState,
  routeStateFromPath,
} from "./appState";
import type { FocusItem, TaskItem, TaskList } from "../model/entities";
import { NOW, doc } from "./actions/testFixtures";

useTimeZone("Asia/Shanghai");
beforeEach(() => setClock(() => NOW));
afterEach(() => resetClock());

describe("routeStateFromPath", () => {
  it.each([
    ["/app/today", "today", "events"],
    ["/app/today/x", "today", "events"],
    ["/app/stats/focus", "stats", "focus"],
    ["/app/stats", "stats", "events"],
    ["/app/stats/events", "stats", "events"],
    ["/app/view", "view", "events"],
    ["/app/focus?eventId=1", "focus", "events"],
    ["/app/tasks", "tasks", "events"],
    ["/login", "tasks", "events"],
    ["/", "tasks", "events"],
  ])("%s opens %s (%s)", (path, nav, statsTab) => {
    expect(routeStateFromPath(path)).toEqual({ nav, statsTab });
  });
});

describe("normalizeViewMode", () => {
  it.each([
    ["timeline", "timeline"],
    ["day", "day"],
    ["week", "week"],
    ["month", "month"],
    ["list", "list"],
    ["MONTH", "list"],
    [undefined, "list"],
    [3, "list"],
  ])("%j reads as %s", (value, mode) => {
    expect(normalizeViewMode(value)).toBe(mode);
  });
});

describe("initial state", () => {
  it("starts on the path's page with the stored view preferences and today's dates", () => {
    const ui = createInitialUiState("/app/stats/focus", { todoViewMode: "board", viewMode: "week" });
    expect(ui).toMatchObject({
      nav: "stats",
      statsTab: "focus",
      todoViewMode: "board",
      viewMode: "week",
      viewDate: "2025-03-15",
      eventStatsDate: "2025-03-15",
      eventStatsDimension: "month",
      modal: { type: null },
      loading: false,
      codeCooldown: 0,
    });
  });

  it("reads unknown stored modes as the list views", () => {
    expect(createInitialUiState("/", { todoViewMode: "grid", viewMode: "year" })).toMatchObject({
      todoViewMode: "list",
      viewMode: "list",
    });
  });
});

describe("resetAccountState", () => {
  it("clears what belongs to the account and keeps the machine's view state", () => {
    const base = createInitialAppState({ apiBase: "http://s/", auth: { token: "t", user: { id: "u" } }, path: "/app/view" });
    const before = {
      ...base,
      data: doc({ task_lists: [{ id: "L" }] }),
      loginEmail: "a@b.c",
      pendingEmail: "a@b.c",
      loginCode: "1234",
      draftProperties: [{ id: "prop_1" }],
      weChatQrLogin: { ...base.weChatQrLogin, open: true, sessionId: "s" },
      ui: { ...base.ui, selectedTaskListId: "L", selectedEventId: "E", message: "hi", loading: true, viewMode: "week" as const, modal: { type: "todo" as const, quadrant: null } },
    };
    const after = resetAccountState(before, null);
    expect(after.auth).toBeNull();
    expect(after.data.task_lists).toEqual([]);
    expect(after).toMatchObject({ loginEmail: "a@b.c", pendingEmail: "a@b.c", loginCode: "", draftProperties: [] });
    expect(after.weChatQrLogin.open).toBe(false);
    expect(after.ui).toMatchObject({
      nav: "view",
      viewMode: "week",
      selectedTaskListId: null,
      selectedEventId: null,
      message: "",
      loading: false,
      modal: { type: null },
    });
  });
});

describe("ensureSelectionState", () => {
  const lists: TaskList[] = [
    { id: "gone", name: "旧", status: "deleted", sort_order: 0 },
    { id: "todo", name: "待办", type: "TODO", sort_order: 2 },
    { id: "normal", name: "生活", type: "NORMAL", sort_order: 1 },
    { id: "paused", name: "暂停", status: "paused", sort_order: 0 },
  ];
  const events: FocusItem[] = [
    { id: "e1", name: "喝水", task_list_id: "normal" },
    { id: "e2", name: "跑步", task_list_id: "normal" },
    { id: "archived", name: "旧事件", task_list_id: null, status: "archived" },
  ];
  const items: TaskItem[] = [
    { id: "i1", task_list_id: "normal", type: "EVENT_ITEM", entity_id: "e1", sort_order: 1 },
    { id: "i2", task_list_id: "normal", type: "EVENT_ITEM", entity_id: "e2", sort_order: 0 },
  ];
  const data = doc({ task_lists: lists, focus_items: events, task_items: items });
  const ui = (fields: Parameters<typeof Object.assign>[1]) => ({ ...createInitialUiState("/app/tasks"), ...fields });

  it.each([
    ["a deleted selected list falls back to the first active one", { selectedTaskListId: "gone" }, "normal", "e2"],
    ["an archived list cannot stay selected", { selectedTaskListId: "paused" }, "normal", "e2"],
    ["no selection selects the first active list", { selectedTaskListId: null }, "normal", "e2"],
    ["an event of the list stays selected", { selectedTaskListId: "normal", selectedEventId: "e1" }, "normal", "e1"],
    ["an event of no list is replaced in a normal list", { selectedTaskListId: "normal", selectedEventId: "archived" }, "normal", "e2"],
    ["other kinds of list leave the event alone", { selectedTaskListId: "todo", selectedEventId: "archived" }, "todo", "archived"],
    ["the statistics page keeps an event of any status", { nav: "stats", selectedTaskListId: "normal", selectedEventId: "archived" }, "normal", "archived"],
    ["the statistics page drops an event that does not exist", { nav: "stats", selectedTaskListId: "normal", selectedEventId: "nope" }, "normal", null],
  ])("%s", (_, fields, listId, eventId) => {
    const checked = ensureSelectionState(ui(fields), data);
    expect([checked.selectedTaskListId, checked.selectedEventId]).toEqual([listId, eventId]);
  });

  it("returns the same record when the selection is already valid", () => {
    const valid = ui({ selectedTaskListId: "normal", selectedEventId: "e2" });
    expect(ensureSelectionState(valid, data)).toBe(valid);
  });

  it("selects nothing when no list is active", () => {
    const checked = ensureSelectionState(ui({ selectedTaskListId: "gone", selectedEventId: "e1" }), doc({ task_lists: [lists[0]] }));
    expect(checked.selectedTaskListId).toBeNull();
  });
});

describe("GenerationCounter", () => {
  it("tells work started before a change of account that it is stale", () => {
    const generation = new GenerationCounter();
    const started = generation.current;
    expect(generation.isCurrent(started)).toBe(true);
    generation.advance();
    expect(generation.isCurrent(started)).toBe(false);
  });
});
