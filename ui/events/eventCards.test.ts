import { describe, expect, it } from "vitest";
import type { EventRecord, FocusItem, FocusSession } from "../model/entities";
import { useTimeZone } from "../schedule/testTimeZone";
import { actionValue, createEventCardItems, eventActionPresentation, eventActionRoute, eventTags, relativeTimeLabel, weekStrip } from "./eventCards";

useTimeZone("Asia/Shanghai");

// Thursday 20 March 2025, 21:30 local time.
const NOW = new Date("2025-03-20T21:30:00+08:00").getTime();
const at = (text: string) => new Date(`${text}+08:00`).getTime();
const record = (id: string, start: string, fields: Partial<EventRecord> = {}): EventRecord => ({
  id,
  event_id: "e",
  start_timestamp: at(start),
  end_timestamp: null,
  status: "active",
  ...fields,
});

describe("event action", () => {
  it.each<[string, Partial<FocusItem>, string | null, unknown, string]>([
    ["a dated dot", { action_mode: "focus", is_quick_record: true }, "2025-03-18", { kind: "record-form", date: "2025-03-18" }, "进入专注"],
    ["focus mode", { action_mode: "FOCUS" }, null, { kind: "focus", eventId: "e" }, "进入专注"],
    ["quick record", { is_quick_record: true }, null, { kind: "quick-record" }, "快速记录"],
    ["plain record", {}, null, { kind: "record-form", date: null }, "新建记录"],
  ])("%s", (_, fields, date, route, title) => {
    const event = { id: "e", ...fields };
    expect(eventActionRoute(event, date)).toEqual(route);
    expect(eventActionPresentation(event).actionTitle).toBe(title);
  });

  it.each([
    [0, 18],
    [1, 42],
    [7, 34],
    [13, 82],
    [6, 82],
  ])("the ring of %i records is %i %%", (count, percent) => {
    expect(actionValue(count)).toBe(percent);
  });
});

describe("card texts", () => {
  it.each([
    ["2025-03-20T08:05:00", "今天 08:05"],
    ["2025-03-19T23:59:00", "昨天 23:59"],
    ["2025-03-14T10:00:00", "6天前 10:00"],
    ["2025-03-13T10:00:00", "3/13 10:00"],
    ["2024-12-01T07:00:00", "12/1 07:00"],
  ])("%s is %s", (time, label) => {
    expect(relativeTimeLabel(at(time), NOW)).toBe(label);
  });

  it("shows the first two tags", () => {
    expect(eventTags(" 运动, ,健康,早晨")).toEqual(["运动", "健康"]);
    expect(eventTags(undefined)).toEqual([]);
  });
});

describe("week strip", () => {
  it("counts this week's records per day, Monday first", () => {
    const records = [
      record("a", "2025-03-23T23:00:00"),
      record("b", "2025-03-20T09:00:00"),
      record("c", "2025-03-20T00:00:00"),
      record("d", "2025-03-17T00:00:00"),
      record("e", "2025-03-16T23:59:00"),
    ];
    const strip = weekStrip(records, NOW);
    expect(strip.map((dot) => dot.count)).toEqual([1, 0, 0, 2, 0, 0, 1]);
    expect(strip.map((dot) => dot.label).join("")).toBe("一二三四五六日");
    expect(strip.filter((dot) => dot.today).map((dot) => dot.date)).toEqual(["2025-03-20"]);
    expect(strip[3].tooltip).toBe("2025-03-20 2次");
  });
});

describe("card items", () => {
  const events: FocusItem[] = [{ id: "e", name: "跑步" }, { id: "f", name: "阅读" }, { id: "g", name: "冥想" }];
  const session = (id: string, eventId: string, start: string, fields: Partial<FocusSession> = {}): FocusSession => ({
    id,
    focus_item_id: eventId,
    start_time: at(start),
    duration: 600,
    status: "normal",
    ...fields,
  });

  it("takes each event's live records newest first, and stands in the last session for an unrecorded one", () => {
    const items = createEventCardItems(
      events,
      [record("old", "2025-03-01T08:00:00"), record("new", "2025-03-19T08:00:00"), record("gone", "2025-03-20T08:00:00", { status: "deleted" })],
      [session("s1", "f", "2025-03-10T08:00:00"), session("s2", "f", "2025-03-18T08:00:00"), session("s0", "f", "2025-03-20T08:00:00", { duration: 0 })],
      NOW,
    );
    expect(items[0].records.map((entry) => entry.id)).toEqual(["new", "old"]);
    expect(items[0].actionValue).toBe(50);
    expect(items[1].records).toEqual([{ id: "session-fallback", event_id: "", start_timestamp: at("2025-03-18T08:00:00"), end_timestamp: null, status: "active" }]);
    expect(items[1].sessions.map((entry) => entry.id)).toEqual(["s2", "s1"]);
    expect(items[1].actionValue).toBe(18);
    expect(items[1].week.filter((dot) => dot.done).map((dot) => dot.date)).toEqual(["2025-03-18"]);
    expect(relativeTimeLabel(items[1].lastUsed!, NOW)).toBe("2天前 08:00");
    expect(items[2]).toMatchObject({ records: [], lastUsed: null, actionValue: 18 });
  });
});
