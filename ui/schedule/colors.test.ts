import { describe, expect, it } from "vitest";
import { DEFAULT_PRIMARY_COLOR, displayColor } from "./colors";

describe("displayColor", () => {
  it.each<[unknown, string]>([
    ["#FF3376F3", "#3376F3"],
    [" #3376f3 ", "#3376f3"],
    ["#F5F6F7", DEFAULT_PRIMARY_COLOR],
    ["#F2F6F7", "#F2F6F7"],
    ["#80F5F6F7", DEFAULT_PRIMARY_COLOR],
    ["red", DEFAULT_PRIMARY_COLOR],
    ["#12345", DEFAULT_PRIMARY_COLOR],
    ["#GG3376F3", DEFAULT_PRIMARY_COLOR],
    ["", DEFAULT_PRIMARY_COLOR],
    [null, DEFAULT_PRIMARY_COLOR],
  ])("%j displays as %s", (stored, expected) => {
    expect(displayColor(stored)).toBe(expected);
  });

  it("falls back to the live theme's primary colour", () => {
    expect(displayColor("white", "#00c853")).toBe("#00c853");
  });
});
