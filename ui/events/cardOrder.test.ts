import { describe, expect, it } from "vitest";
import { clampGridWidth, moveOver, pressMovedAway, sameOrder } from "./cardOrder";

describe("long-press reordering", () => {
  it.each([
    [6, 0, false],
    [0, -6, false],
    [7, 0, true],
    [-3, 7, true],
  ])("a press moved by %i,%i is given up: %s", (dx, dy, away) => {
    expect(pressMovedAway(dx, dy)).toBe(away);
  });

  it.each([
    ["over the third card", "a", "c", ["b", "c", "a", "d"]],
    ["back over the first", "c", "a", ["c", "a", "b", "d"]],
    ["over itself", "b", "b", ["a", "b", "c", "d"]],
    ["over something gone", "b", "x", ["a", "b", "c", "d"]],
  ])("moves a card %s", (_, dragged, over, order) => {
    expect(moveOver(["a", "b", "c", "d"], dragged, over)).toEqual(order);
  });

  it("tells a changed order from the same one", () => {
    expect(sameOrder(["a", "b"], ["a", "b"])).toBe(true);
    expect(sameOrder(["a", "b"], ["b", "a"])).toBe(false);
    expect(sameOrder(["a"], ["a", "b"])).toBe(false);
  });
});

describe("split width", () => {
  it.each([
    [undefined, 1000, 500],
    [100, 1000, 320],
    [900, 1000, 634],
    [400, 686, 320],
  ])("stored %s in an area of %i is %i", (stored, area, width) => {
    expect(clampGridWidth(stored, area)).toBe(width);
  });
});
