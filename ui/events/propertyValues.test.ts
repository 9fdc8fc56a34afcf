import { describe, expect, it } from "vitest";
import { collectPropertyValues } from "../data/actions/events";
import type { PropertyDefinition } from "../model/properties";
import { useTimeZone } from "../schedule/testTimeZone";
import { choiceTint, contrastRatio, readableChoiceColor, resolvePropertyOptionLabel, propertyOptions } from "./propertyOptions";
import { propertySummary, propertyTypeLabel, propertyTypeSymbol } from "./propertyTypes";
import { decodeFieldValue, fieldFormEntries, initialRawValue, initialRecordTimes, shiftDateTimeText, toggleChoice } from "./recordValues";

useTimeZone("Asia/Shanghai");

const PRIMARY = "#3376f3";
const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const meal: PropertyDefinition = {
  id: "meal",
  type: "MULTIPLE_CHOICE",
  options: [
    { id: "o1", label: "米饭", color: "#FF6D00" },
    { id: "o2", label: "面条" },
    { id: "o3", label: "饺子" },
  ],
};

describe("option resolution", () => {
  const options = [{ id: "a", label: "早餐" }, { value: "v", name: "午餐" }, "晚餐", { id: "x", title: "其它" }];
  it.each([
    ["a", "早餐"],
    [" v ", "午餐"],
    ["午餐", "午餐"],
    ["晚餐", "晚餐"],
    ["", ""],
    ["夜宵", "夜宵"],
    [UUID, "其它"],
    ["abcdef01-2345-6789-abcd", "其它"],
    ["abcdef0123456789abcdef", "abcdef0123456789abcdef"],
  ])("%s reads as %s", (raw, label) => {
    expect(resolvePropertyOptionLabel(options, raw)).toBe(label);
  });

  it("falls back to 其他 when the event has no option of that name", () => {
    expect(resolvePropertyOptionLabel([{ id: "a", label: "早餐" }], UUID)).toBe("其他");
  });

  it("prefers optionsData over options and names plain text options by position", () => {
    expect(propertyOptions({ id: "p", optionsData: '[{"id":"d","name":"甲"}]', options: ["乙"] })).toEqual([{ id: "d", name: "甲" }]);
    expect(propertyOptions({ id: "p", optionsData: "[]", options: ["乙", "丙"] })).toEqual([
      { id: "p_0", name: "乙" },
      { id: "p_1", name: "丙" },
    ]);
    expect(propertyOptions({ id: "p", optionsData: "not json" })).toEqual([]);
  });
});

describe("readableChoiceColor", () => {
  it.each([
    ["#2962FF", "rgb(41 98 255)"],
    ["#FFD600", "rgb(144 126 22)"],
    ["#ffd600", "rgb(144 126 22)"],
    ["red", "color-mix(in srgb, red 62%, var(--vm-text-primary))"],
  ])("%s gives %s", (color, text) => {
    expect(readableChoiceColor(color)).toBe(text);
  });

  it("reads three hexadecimal digits as doubled", () => {
    expect(readableChoiceColor("#fd0")).toBe(readableChoiceColor("#FFDD00"));
  });

  it("gives text that reads on the chip's own tint", () => {
    for (const color of ["#FF6D00", "#00E676", "#FFEB3B", "#455A64", "#FFFFFF"]) {
      const text = readableChoiceColor(color).match(/\d+/g)!.map(Number);
      const tint = choiceTint(color).match(/\d+/g)!.map(Number);
      expect(contrastRatio(text, tint)).toBeGreaterThanOrEqual(3.4);
    }
  });
});

describe("property types", () => {
  it.each([
    ["SWITCH", "开关", "◐"],
    ["rating", "评分", "★"],
    ["SINGLE", "单选", "◉"],
    ["DATE", "DATE", "·"],
  ])("%s is labelled %s with %s", (type, label, symbol) => {
    expect([propertyTypeLabel(type), propertyTypeSymbol(type)]).toEqual([label, symbol]);
  });

  it("summarises unit and requirement", () => {
    expect(propertySummary({ id: "p", type: "NUMBER", unit: "分钟", isRequired: true })).toBe("数字 (分钟) · 必填");
    expect(propertySummary({ id: "p", type: "TEXT", unit: "" })).toBe("文本");
  });
});

/** Reads a stored value into the form's control and writes it back through the store's encoder. */
function roundTrip(property: PropertyDefinition, raw: string | undefined) {
  const field = decodeFieldValue(property, initialRawValue(property, raw === undefined ? {} : { [property.id]: raw }), PRIMARY);
  return { field, stored: collectPropertyValues(fieldFormEntries(property, field, PRIMARY), [property])[property.id] };
}

describe("record values", () => {
  it.each<[string, PropertyDefinition, string | undefined, string | undefined]>([
    ["a number, trimmed", { id: "n", type: "NUMBER" }, " 12.5 ", "12.5"],
    ["an empty number stays absent", { id: "n", type: "NUMBER" }, "", undefined],
    ["a text", { id: "t", type: "TEXT" }, "公园", "公园"],
    ["a rating", { id: "r", type: "RATING" }, "4", "4"],
    ["a rating above five, clamped", { id: "r", type: "RATING" }, "9", "5"],
    ["no stars stays absent", { id: "r", type: "RATING" }, "0", undefined],
    ["a switch written as 1", { id: "s", type: "SWITCH" }, "1", "true"],
    ["a switch left off", { id: "s", type: "SWITCH" }, undefined, "false"],
    ["an empty image field", { id: "i", type: "IMAGE" }, undefined, "[]"],
    ["images", { id: "i", type: "IMAGE" }, '["a.png","b.png"]', '["a.png","b.png"]'],
    ["images kept as lines by an older client", { id: "i", type: "IMAGE" }, "a.png\nb.png", '["a.png","b.png"]'],
    ["two options and a word", meal, "o2,o1,外卖", "o1,o2,外卖"],
    ["options named by label", meal, "饺子", "o3"],
    ["a single choice", { ...meal, type: "SINGLE_CHOICE" }, "o2", "o2"],
    ["a single choice of the user's own", { ...meal, type: "SINGLE" }, "夜宵", "夜宵"],
    ["the default when the record has none", { id: "d", type: "TEXT", defaultValue: "默认" }, undefined, "默认"],
  ])("%s", (_, property, raw, stored) => {
    expect(roundTrip(property, raw).stored).toBe(stored);
  });

  it("checks the chips of a multiple-choice value and keeps the extra word as free text", () => {
    expect(roundTrip(meal, `o1,o3,外卖`).field).toMatchObject({ chosen: ["o1", "o3"], text: "外卖" });
  });

  it("lets a single choice hold one chip and a multiple choice many", () => {
    const single = { ...meal, type: "SINGLE_CHOICE" };
    const one = toggleChoice(single, toggleChoice(single, decodeFieldValue(single, "", PRIMARY), "o1"), "o2");
    expect(one.chosen).toEqual(["o2"]);
    const many = toggleChoice(meal, toggleChoice(meal, decodeFieldValue(meal, "", PRIMARY), "o3"), "o1");
    expect(collectPropertyValues(fieldFormEntries(meal, many, PRIMARY), [meal]).meal).toBe("o1,o3");
    expect(toggleChoice(meal, many, "o3").chosen).toEqual(["o1"]);
  });
});

describe("record times", () => {
  const at2130 = new Date("2025-03-20T21:30:00+08:00").getTime();
  it.each([
    ["a day asked for keeps the clock time", null, "2025-03-14", { start: "2025-03-14T21:30", end: "2025-03-14T22:15", hasEnd: true }],
    ["no day is now", null, null, { start: "2025-03-20T21:30", end: "2025-03-20T22:15", hasEnd: true }],
    [
      "a stored span",
      { id: "r", start_timestamp: at2130 - 3_600_000, end_timestamp: at2130 },
      null,
      { start: "2025-03-20T20:30", end: "2025-03-20T21:30", hasEnd: true },
    ],
    ["a quick record without end", { id: "r", start_timestamp: at2130, end_timestamp: null }, null, { start: "2025-03-20T21:30", end: "2025-03-20T21:30", hasEnd: false }],
  ] as const)("%s", (_, record, day, expected) => {
    expect(initialRecordTimes(record, day, at2130)).toEqual(expected);
  });

  it("moves the end by minutes across midnight", () => {
    expect(shiftDateTimeText("2025-03-20T23:50", 30)).toBe("2025-03-21T00:20");
    expect(shiftDateTimeText("2025-03-20T00:05", -10)).toBe("2025-03-19T23:55");
  });
});
