import { describe, expect, it } from "vitest";
import { normalizeTodoQuadrant, todoQuadrantColor } from "./quadrants";

describe("quadrants", () => {
  it.each<[unknown, string, string]>([
    ["URGENT_IMPORTANT", "URGENT_IMPORTANT", "#e53935"],
    [" not_urgent_important ", "NOT_URGENT_IMPORTANT", "#ffa726"],
    ["3", "URGENT_NOT_IMPORTANT", "#42a5f5"],
    [1, "URGENT_IMPORTANT", "#e53935"],
    ["4", "NOT_URGENT_NOT_IMPORTANT", "#9e9e9e"],
    ["5", "NOT_URGENT_NOT_IMPORTANT", "#9e9e9e"],
    ["HIGH", "NOT_URGENT_NOT_IMPORTANT", "#9e9e9e"],
    [null, "NOT_URGENT_NOT_IMPORTANT", "#9e9e9e"],
  ])("%j is %s", (stored, code, color) => {
    expect(normalizeTodoQuadrant(stored)).toBe(code);
    expect(todoQuadrantColor(stored)).toBe(color);
  });
});
