import { describe, expect, it } from "vitest";
import { colorWithAlpha, mix } from "./colorMix";

describe("mix", () => {
  it.each([
    // weight 1 and 0 give back either colour, in lower case
    ["#3376F3", "#000000", 1, "#3376f3"],
    ["#3376f3", "#FFFFFF", 0, "#ffffff"],
    // half and half rounds .5 up
    ["#ffffff", "#000000", 0.5, "#808080"],
    // the shades a theme derives from its primary colour
    ["#3376f3", "#000000", 0.84, "#2b63cc"],
    ["#3376f3", "#000000", 0.7, "#2453aa"],
    ["#3376f3", "#ffffff", 0.11, "#e9f0fe"],
    ["#00c853", "#f0f0f0", 0.05, "#e4eee8"],
    // short hex reads as its long form
    ["#fff", "#000", 0.25, "#404040"],
  ])("mix(%s, %s, %d) is %s", (a, b, weight, expected) => {
    expect(mix(a, b, weight)).toBe(expected);
  });

  it("refuses a colour that is not hex rather than painting black", () => {
    expect(() => mix("red", "#000000", 0.5)).toThrow(/hex/);
    expect(() => mix("#12345", "#000000", 0.5)).toThrow(/hex/);
  });
});

describe("colorWithAlpha", () => {
  it.each([
    ["#3376f3", 0.32, "rgba(51, 118, 243, 0.32)"],
    ["#FAFAFA", 0, "rgba(250, 250, 250, 0)"],
    ["#000000", 1, "rgba(0, 0, 0, 1)"],
  ])("%s at %d is %s", (hex, alpha, expected) => {
    expect(colorWithAlpha(hex, alpha)).toBe(expected);
  });
});
