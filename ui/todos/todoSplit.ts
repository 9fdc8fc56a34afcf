// How the todo list and the detail pane share the content area's width.

export const MIN_TODO_LIST_WIDTH = 320;
export const MIN_DETAIL_PANE_WIDTH = 360;
export const SPLIT_DIVIDER_WIDTH = 4;
export const DETAIL_SPLIT_BREAKPOINT = MIN_TODO_LIST_WIDTH + MIN_DETAIL_PANE_WIDTH + 6;

/** Whether the pane sits beside the list (else it opens as a drawer). */
export function isSideBySide(areaWidth: number): boolean {
  return areaWidth >= DETAIL_SPLIT_BREAKPOINT;
}

/** The widest the list may be while the pane keeps its minimum. */
function maxListWidth(areaWidth: number): number {
  return Math.max(MIN_TODO_LIST_WIDTH, areaWidth - MIN_DETAIL_PANE_WIDTH - 6);
}

function clampListWidth(width: number, areaWidth: number): number {
  return Math.round(Math.min(maxListWidth(areaWidth), Math.max(MIN_TODO_LIST_WIDTH, width)));
}

/** The list's width: the saved one (kept inside the area), else half the area and at least 320. */
export function todoListWidth(areaWidth: number, saved: unknown): number {
  const stored = typeof saved === "number" && Number.isFinite(saved) ? saved : null;
  return clampListWidth(stored ?? Math.max(MIN_TODO_LIST_WIDTH, areaWidth / 2), areaWidth);
}

/** The list's width while the divider is dragged: the start width plus the pointer's travel. */
export function draggedListWidth(startWidth: number, travel: number, areaWidth: number): number {
  return clampListWidth(startWidth + travel, areaWidth);
}
