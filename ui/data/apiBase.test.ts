import { describe, expect, it } from "vitest";
import { normalizeApiBase } from "./apiBase";

describe("normalizeApiBase", () => {
  it.each([
    ["  https://api.example.com  ", "https://api.example.com/"],
    ["https://api.example.com/v1/", "https://api.example.com/v1/"],
    ["", "https://default.example/"],
    ["   ", "https://default.example/"],
    [null, "https://default.example/"],
  ])("%j becomes %j", (value, expected) => {
    expect(normalizeApiBase(value, "https://default.example")).toBe(expected);
  });
});
