// Long-press reordering of the card grid: how far a press may wander before it stops being a
// press, and where a dragged card lands when the pointer is over another.

export const LONG_PRESS_MS = 260;
export const MOVE_CANCEL_PX = 6;

export const MIN_GRID_WIDTH = 320;
export const MIN_DETAIL_WIDTH = 360;
export const SPLIT_HANDLE_PX = 4;
/** Below this the detail pane becomes a drawer: a grid and a pane do not fit side by side. */
export const SPLIT_BREAKPOINT = MIN_GRID_WIDTH + MIN_DETAIL_WIDTH + 6;

/** Whether a pending press has moved too far in either axis to still become a drag. */
export function pressMovedAway(dx: number, dy: number): boolean {
  return Math.abs(dx) > MOVE_CANCEL_PX || Math.abs(dy) > MOVE_CANCEL_PX;
}

/** The order with the dragged card taken out and put where the hovered card is. */
export function moveOver(order: readonly string[], draggedId: string, overId: string): string[] {
  const from = order.indexOf(draggedId);
  const to = order.indexOf(overId);
  if (from < 0 || to < 0 || from === to) return [...order];
  const next = order.filter((id) => id !== draggedId);
  next.splice(to, 0, draggedId);
  return next;
}

export function sameOrder(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

/** The grid's width in a split area: the stored or dragged one, kept so both sides fit. */
export function clampGridWidth(width: unknown, areaWidth: number): number {
  const max = Math.max(MIN_GRID_WIDTH, areaWidth - MIN_DETAIL_WIDTH - 6);
  const value = typeof width === "number" && Number.isFinite(width) ? width : areaWidth / 2;
  return Math.round(Math.min(max, Math.max(MIN_GRID_WIDTH, value)));
}
