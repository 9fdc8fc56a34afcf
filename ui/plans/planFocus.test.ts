import { describe, expect, it } from "vitest";
import type { FocusSession } from "../model/entities";
import { calculatePlanFocusSummary, formatFocusStatsDuration } from "./planFocus";
import { at, makePlan, rangePlan } from "./planTestFixtures";

const HOUR = 3_600_000;

function session(id: string, startKey: string, minutes: number, fields: Partial<FocusSession> = {}): FocusSession {
  return {
    id,
    entity_type: "event_item",
    entity_id: "event-1",
    focus_item_id: "event-1",
    start_time: at(startKey) + 10 * HOUR,
    duration: minutes * 60,
    status: "normal",
    ...fields,
  };
}

describe("calculatePlanFocusSummary", () => {
  // The plan was created on 10 March at noon; its range began on 1 March.
  const linked = rangePlan("2025-03-01", "2025-03-31", {
    record_type: "LINKED_FOCUS_DURATION",
    linked_entity_id: " event-1 ",
    created_at: at("2025-03-10") + 12 * HOUR,
  });
  const sessions = [
    session("before-range", "2025-02-27", 30),
    session("before-creation", "2025-03-05", 25),
    session("same-day-earlier", "2025-03-10", 20),
    session("after-creation", "2025-03-11", 45),
    session("legacy-kind", "2025-03-12", 15, { entity_type: "event" }),
    session("after-range", "2025-04-01", 50),
    session("deleted", "2025-03-12", 40, { status: "deleted" }),
    session("empty", "2025-03-12", 0),
    session("other-event", "2025-03-12", 40, { entity_id: "event-2", focus_item_id: "event-2" }),
    session("todo-with-same-id", "2025-03-12", 40, { entity_type: "todo", focus_item_id: "other" }),
  ];

  it("counts only sessions since the plan's creation", () => {
    expect(calculatePlanFocusSummary(linked, sessions)).toEqual({
      sessionCount: 2,
      totalMinutes: 60,
      abandonedCount: 0,
    });
  });

  it("counts from the start of the plan's range when history is included", () => {
    const withHistory = { ...linked, linked_stats_mode: "include_history" };
    expect(calculatePlanFocusSummary(withHistory, sessions)).toMatchObject({ sessionCount: 4, totalMinutes: 105 });
  });

  it("starts at the stored tracking start when there is one", () => {
    const tracked = { ...linked, linked_stats_start_at: at("2025-03-11") + 11 * HOUR };
    expect(calculatePlanFocusSummary(tracked, sessions)).toMatchObject({ sessionCount: 1, totalMinutes: 15 });
  });

  it("follows todos for a linked todo plan", () => {
    const todoPlan = makePlan({ record_type: "LINKED_TODO", linked_entity_id: "todo-1", created_at: at("2025-01-01") });
    const todoSessions = [
      session("todo", "2025-03-12", 30, { entity_type: "todo", entity_id: "todo-1", focus_item_id: undefined }),
      session("event-with-todo-id", "2025-03-12", 30, { entity_id: "todo-1" }),
    ];
    expect(calculatePlanFocusSummary(todoPlan, todoSessions)).toMatchObject({ sessionCount: 1, totalMinutes: 30 });
  });

  it("takes sessions timed on the plan itself for any other plan", () => {
    const own = makePlan({ id: "plan-9", record_type: "QUANTIFIED", created_at: at("2025-03-20") });
    const ownSessions = [
      session("plan-kind", "2025-01-05", 25, { entity_type: "plan", entity_id: "plan-9", focus_item_id: undefined }),
      session("by-focus-item", "2025-01-06", 10, { entity_type: undefined, entity_id: undefined, focus_item_id: "plan-9" }),
      session("event-kind", "2025-01-07", 10, { entity_id: "plan-9", focus_item_id: "x" }),
    ];
    expect(calculatePlanFocusSummary(own, ownSessions)).toMatchObject({ sessionCount: 2, totalMinutes: 35 });
  });
});

describe("formatFocusStatsDuration", () => {
  it.each<[number, string]>([
    [0, "0分钟"],
    [59, "59分钟"],
    [60, "1小时0分钟"],
    [125, "2小时5分钟"],
  ])("%d minutes → %s", (minutes, expected) => {
    expect(formatFocusStatsDuration(minutes)).toBe(expected);
  });
});
