import { describe, expect, it } from "vitest";
import { eventProperties, propertyValues } from "./properties";

const event = (dynamic_properties: unknown) => ({ id: "e", dynamic_properties }) as never;

describe("eventProperties", () => {
  it("keeps the stored order of definitions saved without positions", () => {
    const stored = [
      { id: "prop_2", name: "乙", type: "NUMBER" },
      { id: "prop_1", name: "甲", type: "TEXT" },
    ];
    const properties = eventProperties(event(JSON.stringify(stored)));
    expect(properties.map((property) => [property.id, property.sortOrder])).toEqual([
      ["prop_2", 0],
      ["prop_1", 1],
    ]);
  });

  it("orders by sort_order, else sortOrder, ties by Chinese name, and skips entries that are not definitions", () => {
    const stored = [
      { id: "c", name: "张", sortOrder: 1 },
      null,
      { id: "b", name: "阿", sortOrder: 1 },
      { id: "a", name: "后", sort_order: 5, sortOrder: 0 },
    ];
    expect(eventProperties(event(JSON.stringify(stored))).map((property) => property.id)).toEqual(["b", "c", "a"]);
  });

  it.each<unknown>([undefined, "", "{broken", '{"id":"x"}', 12])("%j gives no properties", (text) => {
    expect(eventProperties(event(text))).toEqual([]);
  });
});

describe("propertyValues", () => {
  it.each<[unknown, Record<string, string>]>([
    ['{"prop_1":"12","prop_2":"a,b"}', { prop_1: "12", prop_2: "a,b" }],
    ['{"prop_1":3,"prop_2":true,"prop_3":null,"prop_4":["x.png"]}', { prop_1: "3", prop_2: "true", prop_4: '["x.png"]' }],
    ["[1,2]", {}],
    ["not json", {}],
    [undefined, {}],
  ])("%j", (text, expected) => {
    expect(propertyValues({ id: "r", property_values: text } as never)).toEqual(expected);
  });
});
