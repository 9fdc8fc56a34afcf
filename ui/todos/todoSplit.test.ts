import { describe, expect, it } from "vitest";
import { DETAIL_SPLIT_BREAKPOINT, draggedListWidth, isSideBySide, todoListWidth } from "./todoSplit";

describe("the list and detail split", () => {
  it("goes side by side from 686 px", () => {
    expect(DETAIL_SPLIT_BREAKPOINT).toBe(686);
    expect([isSideBySide(685), isSideBySide(686)]).toEqual([false, true]);
  });

  it.each<[number, unknown, number]>([
    [1000, undefined, 500],
    [700, undefined, 334],
    [686, undefined, 320],
    [1000, 420, 420],
    // A width saved on a wider window still leaves the pane its 366 px here.
    [900, 700, 534],
    [1000, 100, 320],
    [1000, "wide", 500],
  ])("area %i with saved %j gives %i", (area, saved, width) => {
    expect(todoListWidth(area, saved)).toBe(width);
  });

  it.each<[number, number, number]>([
    [400, 50, 450],
    [400, -200, 320],
    [400, 900, 634],
  ])("dragging from %i by %i gives %i in a 1000 px area", (start, travel, width) => {
    expect(draggedListWidth(start, travel, 1000)).toBe(width);
  });
});
