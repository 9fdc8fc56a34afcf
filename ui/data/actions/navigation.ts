import { addDays, addMonths, parseYmd, todayYmd, ymdKey } from "../../schedule/dates";
import {
  CLOSED_MODAL,
  ensureSelectionState,
  resolveSelectedListId,
  todayKey,
  type AppState,
  type NavId,
  type UiState,
  type ViewMode,
} from "../appState";
import type { SyncData } from "../../model/entities";

// View-state changes of the navigation actions. Pure, so the rules (what a page switch resets,
// how the review date steps) are tested without rendering anything.

/** Selects a list as the user does: no event, the plain list view, then a valid selection. */
export function selectListView(ui: UiState, data: SyncData, listId: string | null): UiState {
  return ensureSelectionState(
    { ...ui, selectedTaskListId: listId, selectedEventId: null, todoViewMode: "list" },
    data,
  );
}

/**
 * Switches the page. The Tasks page opens on a valid list in the list view (the stored view
 * preference is left alone); the statistics page opens on the monthly event statistics of today.
 */
export function setNavView(ui: UiState, data: SyncData, nav: NavId): UiState {
  const listId = resolveSelectedListId(ui.selectedTaskListId, data);
  let next: UiState = { ...ui, nav };
  if (nav === "tasks") {
    next = { ...next, selectedTaskListId: listId, selectedEventId: null, todoViewMode: "list" };
  } else if (nav === "stats") {
    next = {
      ...next,
      selectedEventId: null,
      statsTab: "events",
      eventStatsDimension: "month",
      eventStatsDate: todayKey(),
    };
  }
  return ensureSelectionState(next, data);
}

/**
 * The review date one step on: a calendar month in month mode (the day kept, but never past the
 * target month's last day), a week in week mode, else a day. An unreadable date steps from today.
 */
export function stepViewDate(viewDate: string, viewMode: ViewMode, step: number): string {
  const from = parseYmd(viewDate) ?? todayYmd();
  if (viewMode === "month") return ymdKey(addMonths(from, step));
  return ymdKey(addDays(from, viewMode === "week" ? step * 7 : step));
}

/** Closes whatever dialog is open and drops the event dialog's draft properties. */
export function closeModalState(state: AppState): AppState {
  return { ...state, draftProperties: [], ui: { ...state.ui, modal: CLOSED_MODAL } };
}

export function openRecordModalView(
  ui: UiState,
  eventId?: string | null,
  recordDate?: string | null,
  recordId?: string | null,
): UiState {
  return {
    ...ui,
    modal: {
      type: "record",
      eventId: eventId || ui.selectedEventId,
      recordDate: recordDate || null,
      recordId: recordId || null,
    },
  };
}
