import { describe, expect, it } from "vitest";
import { parseJson, parseJsonArray, parseJsonObject } from "./json";
import { fallbackUuid, uuid } from "./uuid";

describe("parseJson", () => {
  it.each<[unknown, unknown]>([
    ['{"a":1}', { a: 1 }],
    ["[1]", [1]],
    ["", "fallback"],
    ["   ", "fallback"],
    ["{oops", "fallback"],
    [undefined, "fallback"],
    [{ a: 1 }, "fallback"],
  ])("%j", (text, expected) => {
    expect(parseJson(text, "fallback")).toEqual(expected);
  });

  it("holds objects and arrays to their shape", () => {
    expect(parseJsonObject("[1]")).toEqual({});
    expect(parseJsonObject('{"todoSchedulePreferences":{}}')).toEqual({ todoSchedulePreferences: {} });
    expect(parseJsonArray('{"a":1}')).toEqual([]);
    expect(parseJsonArray("[]")).toEqual([]);
  });
});

describe("uuid", () => {
  const V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

  it("makes distinct version-4 ids", () => {
    const made = new Set(Array.from({ length: 100 }, () => uuid()));
    expect(made.size).toBe(100);
    for (const id of made) expect(id).toMatch(V4);
  });

  it.each([0, 0.5, 0.999999])("fills the pattern when the platform has no generator (random %d)", (value) => {
    expect(fallbackUuid(() => value)).toMatch(V4);
  });
});
