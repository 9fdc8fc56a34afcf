import { describe, expect, it } from "vitest";
import type { EventRecord, FocusItem } from "../model/entities";
import type { PropertyDefinition } from "../model/properties";
import { useTimeZone } from "../schedule/testTimeZone";
import {
  buildMixedTimeline,
  calendarDateLabel,
  dayLabel,
  dotIntensity,
  entryTimeLabel,
  formatInterval,
  formatPropertyDisplay,
  groupTimeline,
  minutesLabel,
  monthGrid,
  timelinePropertyId,
  withTimelineProperty,
} from "./timeline";

useTimeZone("Asia/Shanghai");

const at = (text: string) => new Date(`${text}+08:00`).getTime();
const NOW = at("2025-03-20T21:30:00");

describe("formatting", () => {
  it.each([
    [90 * 60_000, "1 小时 30 分"],
    [26 * 3_600_000, "1 天"],
    [30_000, "1 分钟"],
    [-5 * 60_000, "5 分钟"],
    [2 * 3_600_000, "2 小时"],
    [0, "0 分钟"],
  ])("formatInterval(%i) is %s", (ms, text) => {
    expect(formatInterval(ms)).toBe(text);
  });

  it.each([
    [0, "0 分钟"],
    [null, "0 分钟"],
    [45, "45 分钟"],
    [60, "1 小时"],
    [125, "2 小时 5 分钟"],
  ])("minutesLabel(%s) is %s", (minutes, text) => {
    expect(minutesLabel(minutes)).toBe(text);
  });

  const options = [{ id: "a", label: "米饭" }, { id: "b", label: "面条" }];
  it.each<[PropertyDefinition, string, string]>([
    [{ id: "r", type: "RATING" }, "3", "★★★☆☆"],
    [{ id: "r", type: "RATING" }, "7", "★★★★★"],
    [{ id: "s", type: "SWITCH" }, "1", "是"],
    [{ id: "s", type: "SWITCH" }, "false", "否"],
    [{ id: "m", type: "MULTIPLE", options }, "a, b,外卖", "米饭、面条、外卖"],
    [{ id: "m", type: "SINGLE_CHOICE", options }, "0f8fad5b-d9cb-469f-a165-70867728950e", "其他"],
    [{ id: "i", type: "IMAGE" }, '["a.png"]', "图片"],
    [{ id: "n", type: "NUMBER", unit: "km" }, "5", "5 km"],
    [{ id: "t", type: "TEXT" }, "公园", "公园"],
  ])("%j with %s shows %s", (property, value, text) => {
    expect(formatPropertyDisplay(property, value)).toBe(text);
  });

  it.each([
    ["2025-03-20", "今天"],
    ["2025-03-19", "昨天"],
    ["2025-01-05", "1月5日"],
  ])("dayLabel(%s) is %s", (key, text) => {
    expect(dayLabel(key, NOW)).toBe(text);
  });

  it("names the weekday of a calendar day", () => {
    expect(calendarDateLabel("2025-03-23")).toBe("3月23日 周日");
    expect(calendarDateLabel("2025-03-17")).toBe("3月17日 周一");
  });
});

describe("mixed timeline", () => {
  const event: FocusItem = { id: "e", name: "跑步", icon: "🏃" };
  const properties: PropertyDefinition[] = [
    { id: "km", name: "距离", type: "NUMBER", unit: "km" },
    { id: "feel", name: "感受", type: "RATING" },
  ];
  const records: EventRecord[] = [
    { id: "late", event_id: "e", start_timestamp: at("2025-03-19T23:50:00"), end_timestamp: at("2025-03-19T23:50:00"), property_values: '{"km":"5","feel":"4"}' },
    { id: "early", event_id: "e", start_timestamp: at("2025-03-20T00:10:00"), end_timestamp: at("2025-03-20T00:40:00"), property_values: '{"km":""}' },
    { id: "morning", event_id: "e", start_timestamp: at("2025-03-19T07:00:00"), end_timestamp: null, property_values: "{}" },
  ];
  const sessions = [{ id: "s", focus_item_id: "e", start_time: at("2025-03-19T23:00:00"), end_time: at("2025-03-19T23:25:00"), duration: 1490, mood: " Focused ", notes: "n", reflection: "" }];

  it("mixes records and sessions newest first and splits them at midnight", () => {
    const groups = groupTimeline(buildMixedTimeline(event, records, sessions, properties, true, null));
    expect(groups.map((group) => [group.date, group.entries.map((entry) => entry.id)])).toEqual([
      ["2025-03-20", ["record-early"]],
      ["2025-03-19", ["record-late", "focus-s", "record-morning"]],
    ]);
    expect(groups[0].gaps).toEqual([null]);
    expect(groups[1].gaps).toEqual([50 * 60_000, 16 * 3_600_000, null]);
    const focus = groups[1].entries[1];
    expect(focus).toMatchObject({ title: "专注记录", durationLabel: "25 分钟", mood: "🤩", note: "n", icon: null });
    expect(entryTimeLabel(groups[0].entries[0])).toBe("00:10 - 00:40");
    expect(entryTimeLabel(groups[1].entries[0])).toBe("23:50");
  });

  it.each<[string, boolean, string | null, unknown[]]>([
    ["every filled property when detailed", true, null, [{ label: "距离", value: "5 km" }, { label: "感受", value: "★★★★☆" }]],
    ["only the chosen one when compact", false, "feel", [{ label: "感受", value: "★★★★☆" }]],
    ["none when compact without a choice", false, null, []],
  ])("shows %s", (_, detailed, chosen, attributes) => {
    const [entry] = buildMixedTimeline(event, [records[0]], [], properties, detailed, chosen);
    expect(entry.attributes).toEqual(attributes);
  });

  it("keeps the chosen property under both names and clears it, other fields kept", () => {
    const stored = { extra_info: '{"theme":"x","timeline_display_property_id":"old"}' };
    expect(timelinePropertyId(stored)).toBe("old");
    const set = withTimelineProperty(stored, "km");
    expect(JSON.parse(set)).toEqual({ theme: "x", timelineDisplayPropertyId: "km", timeline_display_property_id: "km" });
    expect(JSON.parse(withTimelineProperty({ extra_info: set }, null))).toEqual({ theme: "x" });
    expect(timelinePropertyId({ extra_info: "broken" })).toBeNull();
  });
});

describe("month calendar", () => {
  it("lays out a month Monday first in whole weeks", () => {
    const cells = monthGrid(2025, 3);
    expect(cells.length).toBe(42);
    expect(cells[0]).toEqual({ date: "2025-02-24", day: 24, inMonth: false });
    expect(cells[5]).toEqual({ date: "2025-03-01", day: 1, inMonth: true });
    expect(monthGrid(2021, 2).length).toBe(28);
  });

  it.each([
    [1, 0.51],
    [4, 0.99],
    [5, 1],
  ])("a day with %i entries has a dot of %f", (count, intensity) => {
    expect(dotIntensity(count)).toBeCloseTo(intensity);
  });
});
