import { describe, expect, it } from "vitest";
import { eventProperties, type PropertyDefinition } from "../model/properties";
import {
  buildProperty,
  canConfirmDraft,
  draftOf,
  editorIconKey,
  editorOptions,
  initialOptionColor,
  moveProperty,
  newPropertyDraft,
  parseDisplayCondition,
  replaceProperty,
  withSortOrder,
} from "./propertyEditing";
import { PRESET_COLORS } from "./propertyOptions";

describe("display conditions", () => {
  it.each([
    ['{"propertyId":"a","expectedValue":"是"}', { propertyId: "a", expectedValue: "是" }],
    ['{"property_id":"a","expected_value":3}', { propertyId: "a", expectedValue: "3" }],
    [{ propertyId: "a" }, { propertyId: "a", expectedValue: "" }],
    ["", null],
    ["{broken", null],
    ['{"expectedValue":"x"}', null],
  ])("%j reads as %j", (raw, expected) => {
    expect(parseDisplayCondition(raw)).toEqual(expected);
  });

  const parent: PropertyDefinition = { id: "p", name: "是否外出", type: "TEXT", level: 1 };
  const draft = { ...newPropertyDraft("number", 100), name: " 距离 ", unit: " km ", conditionOn: true, conditionPropertyId: "p", conditionValue: " 是 " };

  it.each([
    ["a condition with a value", draft, '{"propertyId":"p","expectedValue":"是"}', 2],
    ["a chosen property without a value", { ...draft, conditionValue: " " }, "", 2],
    ["the switch off", { ...draft, conditionOn: false }, "", 0],
    ["a type that cannot depend", { ...draft, type: "SWITCH" }, "", 0],
    ["no property chosen", { ...draft, conditionPropertyId: "" }, "", 0],
  ])("stores %s", (_, given, condition, level) => {
    expect(buildProperty(given, [parent])).toMatchObject({ displayCondition: condition, level });
  });

  it("rebuilds a number property with its unit and both required flags", () => {
    expect(buildProperty({ ...draft, required: true, defaultValue: "3" }, [parent])).toMatchObject({
      id: "prop_100",
      name: "距离",
      type: "NUMBER",
      unit: "km",
      defaultValue: "3",
      required: true,
      isRequired: true,
      options: [],
      optionsData: "",
    });
  });
});

describe("choice options in the editor", () => {
  const stored: PropertyDefinition = { id: "p", type: "SINGLE_CHOICE", options: [{ id: "a", name: "早" }, { value: "v" }, {}] };

  it("gives every option an id, a label and a colour", () => {
    expect(editorOptions(stored)).toEqual([
      { id: "a", label: "早", color: PRESET_COLORS[0] },
      { id: "p_option_1", label: "v", color: PRESET_COLORS[1] },
      { id: "p_option_2", label: "选项 3", color: PRESET_COLORS[2] },
    ]);
  });

  it("keeps only named options and writes both option forms", () => {
    const draft = { ...draftOf(stored), name: "餐", options: [{ id: "a", label: " 早 ", color: "#FF6D00" }, { id: "b", label: " ", color: "#FFD600" }] };
    const built = buildProperty(draft, []);
    expect(built.options).toEqual([{ id: "a", label: "早", name: "早", value: "a", color: "#FF6D00" }]);
    expect(JSON.parse(built.optionsData as string)).toEqual([{ id: "a", name: "早", color: "#FF6D00" }]);
  });

  it.each([
    ["a name and a named option", { name: "餐", options: [{ id: "a", label: "早", color: "" }] }, true],
    ["no named option", { name: "餐", options: [{ id: "a", label: " ", color: "" }] }, false],
    ["a blank name", { name: "  ", options: [{ id: "a", label: "早", color: "" }] }, false],
  ])("confirm with %s: %s", (_, fields, allowed) => {
    expect(canConfirmDraft({ ...newPropertyDraft("MULTIPLE_CHOICE", 1), ...fields })).toBe(allowed);
  });

  it("starts a new option on the first colour no sibling uses", () => {
    expect(initialOptionColor(null, [{ id: "a", label: "a", color: "#ff6d00" }, { id: "b", label: "b", color: "#FFD600" }])).toBe("#00C853");
    expect(initialOptionColor("#123456", [])).toBe("#123456");
    const all = PRESET_COLORS.map((color, index) => ({ id: String(index), label: "", color }));
    expect(initialOptionColor(undefined, all)).toBe(PRESET_COLORS[0]);
  });
});

describe("the property list", () => {
  const list: PropertyDefinition[] = [{ id: "a", name: "乙" }, { id: "b", name: "甲" }, { id: "c", name: "丙" }];

  it("keeps a moved order through saving and reading back", () => {
    const moved = withSortOrder(moveProperty(list, 1, -1));
    const read = eventProperties({ dynamic_properties: JSON.stringify(moved) });
    expect(read.map((property) => property.id)).toEqual(["b", "a", "c"]);
    expect(eventProperties({ dynamic_properties: JSON.stringify(list) }).map((property) => property.id)).toEqual(["a", "b", "c"]);
  });

  it("does not move past either end", () => {
    expect(moveProperty(list, 0, -1)).toEqual(list);
    expect(moveProperty(list, 2, 1)).toEqual(list);
  });

  it("appends a new property and replaces an edited one in place", () => {
    expect(replaceProperty(list, { id: "d" }).map((property) => property.id)).toEqual(["a", "b", "c", "d"]);
    expect(replaceProperty(list, { id: "b", name: "新" })[1]).toEqual({ id: "b", name: "新" });
  });
});

describe("editorIconKey", () => {
  it.each([
    ["", "emoji:📝"],
    ["🏃", "emoji:🏃"],
    ["emoji:🍚", "emoji:🍚"],
    ["mdi:run", "mdi:run"],
  ])("%s opens as %s", (stored, key) => {
    expect(editorIconKey(stored)).toBe(key);
  });
});
