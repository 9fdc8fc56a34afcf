import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetClock, setClock } from "../../schedule/clock";
import { useTimeZone } from "../../schedule/testTimeZone";
import { createInitialUiState, type ViewMode } from "../appState";
import { selectListView, setNavView, stepViewDate } from "./navigation";
import { NOW, doc } from "./testFixtures";

useTimeZone("Asia/Shanghai");
beforeEach(() => setClock(() => NOW));
afterEach(() => resetClock());

const data = doc({
  task_lists: [
    { id: "todo", name: "待办", type: "TODO", sort_order: 0 },
    { id: "normal", name: "生活", sort_order: 1 },
  ],
  focus_items: [{ id: "e1", name: "喝水", task_list_id: "normal" }],
  task_items: [{ id: "i1", task_list_id: "normal", type: "EVENT_ITEM", entity_id: "e1" }],
});

describe("setNavView", () => {
  const start = {
    ...createInitialUiState("/app/today", { todoViewMode: "quadrant" }),
    selectedTaskListId: "normal",
    selectedEventId: "e1",
    statsTab: "focus" as const,
    eventStatsDimension: "week",
    eventStatsDate: "2024-01-01",
  };

  it("opens the Tasks page in the list view without touching the other page state", () => {
    const ui = setNavView(start, data, "tasks");
    // The normal list's selection check picks its first event again.
    expect(ui).toMatchObject({ nav: "tasks", selectedTaskListId: "normal", selectedEventId: "e1", todoViewMode: "list" });
    expect(ui).toMatchObject({ statsTab: "focus", eventStatsDimension: "week" });
  });

  it("opens the statistics page on this month's event statistics with no event", () => {
    const ui = setNavView(start, data, "stats");
    expect(ui).toMatchObject({
      nav: "stats",
      statsTab: "events",
      eventStatsDimension: "month",
      eventStatsDate: "2025-03-15",
      selectedEventId: null,
      todoViewMode: "quadrant",
    });
  });

  it("keeps the view modes and statistics state on other pages", () => {
    const ui = setNavView({ ...start, selectedTaskListId: "gone" }, data, "view");
    expect(ui).toMatchObject({ nav: "view", todoViewMode: "quadrant", statsTab: "focus", selectedTaskListId: "todo" });
  });
});

describe("selectListView", () => {
  it("selects the list, resets the todo view and then checks the selection", () => {
    const ui = selectListView({ ...createInitialUiState("/app/tasks"), todoViewMode: "board", selectedEventId: "x" }, data, "normal");
    expect(ui).toMatchObject({ selectedTaskListId: "normal", selectedEventId: "e1", todoViewMode: "list" });
  });
});

describe("stepViewDate", () => {
  it.each<[string, ViewMode, number, string]>([
    ["2025-03-31", "month", -1, "2025-02-28"],
    ["2024-03-31", "month", -1, "2024-02-29"],
    ["2025-01-31", "month", 1, "2025-02-28"],
    ["2025-12-15", "month", 1, "2026-01-15"],
    ["2025-03-30", "week", 1, "2025-04-06"],
    ["2025-03-01", "day", -1, "2025-02-28"],
    ["2025-03-01", "timeline", 1, "2025-03-02"],
    ["2025-03-01", "list", 1, "2025-03-02"],
    ["garbage", "day", 1, "2025-03-16"],
  ])("from %s in %s mode by %i gives %s", (from, mode, step, expected) => {
    expect(stepViewDate(from, mode, step)).toBe(expected);
  });
});
