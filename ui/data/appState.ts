import { dateKey } from "../schedule/dates";
import { today } from "../schedule/clock";
import type { AuthAccount } from "./account";
import type { FocusItem, SyncData, TaskList } from "../model/entities";
import { eventsForList, listSort, taskListType } from "../model/listContents";
import type { PropertyDefinition } from "../model/properties";
import { statusOf } from "../model/status";
import { createEmptySyncData } from "./syncDocument";
import type { UiPrefs } from "./uiPrefs";

// The shape of the main window's state: the signed-in account, the user's document and the view
// state. Everything here is pure; the provider owns the one live copy and its side effects.

export type NavId = "today" | "tasks" | "stats" | "view" | "focus";
export type StatsTab = "events" | "focus";
export type TodoViewMode = "list" | "quadrant" | "board";
export type ViewMode = "list" | "timeline" | "day" | "week" | "month";

export type ModalState =
  | { type: null }
  | { type: "task-list"; taskListId: string | null; taskListType: string }
  | { type: "event"; eventId: string | null }
  | { type: "todo"; quadrant: string | null }
  | { type: "record"; eventId: string | null; recordDate: string | null; recordId: string | null };

export interface UiState {
  nav: NavId;
  statsTab: StatsTab;
  selectedTaskListId: string | null;
  selectedEventId: string | null;
  eventStatsDimension: string;
  eventStatsDate: string;
  todoViewMode: TodoViewMode;
  viewMode: ViewMode;
  viewDate: string;
  modal: ModalState;
  message: string;
  loading: boolean;
  codeCooldown: number;
}

export interface WeChatQrLoginState {
  open: boolean;
  loading: boolean;
  sessionId: string | null;
  imageUrl: string;
  expiresIn: number;
  scanned: boolean;
  error: string;
}

export interface AppState {
  apiBase: string;
  auth: AuthAccount | null;
  data: SyncData;
  ui: UiState;
  draftProperties: PropertyDefinition[];
  loginEmail: string;
  pendingEmail: string;
  loginCode: string;
  weChatQrLogin: WeChatQrLoginState;
}

export const CLOSED_MODAL: ModalState = { type: null };

export interface RouteState {
  nav: NavId;
  statsTab: StatsTab;
}

function currentPath(): string {
  return typeof window === "undefined" ? "/" : window.location.pathname;
}

/** The page a path opens; anything unknown opens the Tasks page. */
export function routeStateFromPath(path: string = currentPath()): RouteState {
  const route = (nav: NavId, statsTab: StatsTab = "events"): RouteState => ({ nav, statsTab });
  if (path.startsWith("/app/today")) return route("today");
  if (path.startsWith("/app/stats/focus")) return route("stats", "focus");
  if (path.startsWith("/app/stats")) return route("stats");
  if (path.startsWith("/app/view")) return route("view");
  if (path.startsWith("/app/focus")) return route("focus");
  return route("tasks");
}

const VIEW_MODES: readonly ViewMode[] = ["timeline", "day", "week", "month"];
const TODO_VIEW_MODES: readonly TodoViewMode[] = ["list", "quadrant", "board"];

export function normalizeViewMode(value: unknown): ViewMode {
  return VIEW_MODES.find((mode) => mode === value) ?? "list";
}

export function normalizeTodoViewMode(value: unknown): TodoViewMode {
  return TODO_VIEW_MODES.find((mode) => mode === value) ?? "list";
}

export function todayKey(): string {
  return dateKey(today());
}

export function createInitialUiState(path?: string, prefs: UiPrefs = {}): UiState {
  const route = routeStateFromPath(path);
  return {
    nav: route.nav,
    statsTab: route.statsTab,
    selectedTaskListId: null,
    selectedEventId: null,
    eventStatsDimension: "month",
    eventStatsDate: todayKey(),
    todoViewMode: normalizeTodoViewMode(prefs.todoViewMode),
    viewMode: normalizeViewMode(prefs.viewMode),
    viewDate: todayKey(),
    modal: CLOSED_MODAL,
    message: "",
    loading: false,
    codeCooldown: 0,
  };
}

export function createInitialWeChatQrLoginState(): WeChatQrLoginState {
  return { open: false, loading: false, sessionId: null, imageUrl: "", expiresIn: 0, scanned: false, error: "" };
}

export interface InitialStateOptions {
  apiBase: string;
  auth: AuthAccount | null;
  path?: string;
  prefs?: UiPrefs;
}

export function createInitialAppState(options: InitialStateOptions): AppState {
  return {
    apiBase: options.apiBase,
    auth: options.auth,
    data: createEmptySyncData(),
    ui: createInitialUiState(options.path, options.prefs),
    draftProperties: [],
    loginEmail: "",
    pendingEmail: "",
    loginCode: "",
    weChatQrLogin: createInitialWeChatQrLoginState(),
  };
}

/**
 * The state of another account (or of none): a fresh document, no selection, no dialog, no
 * message. What belongs to the machine rather than the account stays: the typed address, the
 * page and the view modes.
 */
export function resetAccountState(state: AppState, account: AuthAccount | null): AppState {
  return {
    ...state,
    auth: account,
    data: createEmptySyncData(),
    draftProperties: [],
    loginCode: "",
    weChatQrLogin: createInitialWeChatQrLoginState(),
    ui: {
      ...state.ui,
      selectedTaskListId: null,
      selectedEventId: null,
      modal: CLOSED_MODAL,
      message: "",
      loading: false,
    },
  };
}

/** The lists that can be selected: active ones, in list order. */
export function selectableTaskLists(data: SyncData): TaskList[] {
  return listSort(data.task_lists.filter((list) => list && statusOf(list) === "active"));
}

/** The selected list when it can still be selected, else the first one that can, else none. */
export function resolveSelectedListId(selectedId: string | null, data: SyncData): string | null {
  const candidates = selectableTaskLists(data);
  if (selectedId !== null && candidates.some((list) => list.id === selectedId)) return selectedId;
  return candidates[0]?.id ?? null;
}

/**
 * Keeps the list and event selection pointing at things that exist. On the statistics page any
 * event of any status may stay selected (its history is still shown); in a normal list the
 * selected event must be one of the list's events, else the list's first event takes its place.
 * Returns the same record when nothing changes, so screens do not render for nothing.
 */
export function ensureSelectionState(ui: UiState, data: SyncData): UiState {
  const selectedTaskListId = resolveSelectedListId(ui.selectedTaskListId, data);
  let selectedEventId = ui.selectedEventId;
  if (ui.nav === "stats") {
    if (selectedEventId !== null && !data.focus_items.some((event) => event?.id === selectedEventId)) {
      selectedEventId = null;
    }
  } else {
    const list = data.task_lists.find((candidate) => candidate?.id === selectedTaskListId);
    if (list && taskListType(list) === "NORMAL") {
      const events: FocusItem[] = eventsForList(list, data.task_items, data.focus_items);
      if (!events.some((event) => event.id === selectedEventId)) selectedEventId = events[0]?.id ?? null;
    }
  }
  if (selectedTaskListId === ui.selectedTaskListId && selectedEventId === ui.selectedEventId) return ui;
  return { ...ui, selectedTaskListId, selectedEventId };
}

/**
 * Counts sign-ins, sign-outs and expired sign-ins. Asynchronous work remembers the value it
 * started under and drops its result when the value has moved on, so an answer meant for one
 * account never reaches the next.
 */
export class GenerationCounter {
  private value = 0;

  get current(): number {
    return this.value;
  }

  advance(): number {
    this.value += 1;
    return this.value;
  }

  isCurrent(generation: number): boolean {
    return generation === this.value;
  }
}
