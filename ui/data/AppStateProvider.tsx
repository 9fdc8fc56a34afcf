import { App, Modal, type ModalFuncProps } from "antd";
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { now } from "../schedule/clock";
import { userStorageId, type AuthAccount } from "./account";
import { VelmoraApi } from "./api";
import { deploymentApiBase, loadDeploymentApiBase, normalizeApiBase } from "./apiBase";
import {
  GenerationCounter,
  createInitialAppState,
  ensureSelectionState,
  normalizeTodoViewMode,
  normalizeViewMode,
  resetAccountState,
  todayKey,
  type AppState,
  type NavId,
  type StatsTab,
  type UiState,
} from "./appState";
import { clearStoredAuth, loadStoredAuth, saveStoredAuth } from "./authStorage";
import type {
  Countdown,
  EventRecord,
  FocusItem,
  FocusSession,
  Goal,
  Plan,
  PlanCompletionRecord,
  PlanGroup,
  SyncData,
  TaskList,
  Todo,
  WaterGoal,
  WeightGoal,
} from "../model/entities";
import { taskListType } from "../model/listContents";
import { localStore as sharedLocalStore, type LocalStore } from "./localStore";
import { queueOutboxItem } from "./outboxQueue";
import { eventProperties, type PropertyDefinition } from "../model/properties";
import { clearSyncCursors } from "./syncCursors";
import { autoSaveSnapshot, runStartupStep, runSync, type StartupHost, type SyncApi } from "./syncEngine";
import { sendUpload, type UploadApi } from "./uploadRouting";
import { saveUiPrefs, loadUiPrefs } from "./uiPrefs";
import { defaultStorage, type KeyValueStorage } from "./webStorage";
import { applyChanges } from "./actions/apply";
import * as archive from "./actions/archive";
import * as events from "./actions/events";
import * as focus from "./actions/focus";
import type { FormInput } from "./actions/forms";
import * as health from "./actions/health";
import { lifecyclePatchPlan, type LifecyclePatch } from "./actions/lifecycle";
import { closeModalState, openRecordModalView, selectListView, setNavView, stepViewDate } from "./actions/navigation";
import * as countdowns from "./actions/countdowns";
import * as plans from "./actions/plans";
import {
  createActionContext,
  isRefusal,
  type ActionContext,
  type ActionOutcome,
  type DataActionPlan,
} from "./actions/effect";
import { runDataAction, type ActionRuntime } from "./actions/run";
import * as taskLists from "./actions/taskLists";
import * as todos from "./actions/todos";
import * as trash from "./actions/trash";
import { CodeCooldown, WeChatQrSignIn, loginWithEmail, sendEmailCode, type SignInApi } from "./signIn";

// The store of the main window: one live state, the actions that change it, and the side effects
// that follow (sign-in flows, start-up sync, automatic snapshot saving, toasts). The action logic
// itself is pure and lives in ./actions; this file only binds it to the live state.

export const MESSAGE_DURATION_MS = 3_200;
export const OUTSIDE_PROVIDER_MESSAGE = "useAppState must be used inside AppStateProvider";

/** Everything the store talks to; tests hand in fakes, the application the real ones. */
export type StoreApi = SignInApi & UploadApi & SyncApi;

export interface AppStateProviderProps {
  children?: ReactNode;
  api?: StoreApi;
  store?: LocalStore;
  /** Keeps the account, the view preferences and the sync cursors. */
  storage?: KeyValueStorage;
  /** Asks the user to confirm; the page's own dialog when not given. */
  confirm?: (text: string) => boolean | Promise<boolean>;
  /** The path the window opened on; the current location when not given. */
  initialPath?: string;
  /** The service base URL; asked from the host when not given. */
  apiBase?: string;
}

type Void = Promise<void>;

export interface AppActions {
  setMessage(text: string): void;
  setLoginEmail(text: string): void;
  setLoginCode(text: string): void;
  sendCode(force?: boolean): Void;
  login(): Void;
  openWeChatQrLogin(): Void;
  refreshWeChatQrLogin(): Void;
  closeWeChatQrLogin(): void;
  logout(): void;
  loadData(): Void;
  setNav(nav: NavId): void;
  setStatsTab(tab: StatsTab): void;
  selectList(listId: string | null): void;
  selectEvent(eventId: string | null): void;
  setEventStatsDimension(dimension: string): void;
  setEventStatsDate(date: string): void;
  setTodoViewMode(mode: string): void;
  setViewMode(mode: string): void;
  setViewDate(date: string): void;
  navigateViewDate(step: number): void;
  goToToday(): void;
  /** A new list of the kind, or the list to edit (its own kind when none is given). */
  openTaskListModal(listId?: string | null, listType?: string): void;
  openEventModal(eventId?: string | null): void;
  openTodoModal(quadrant?: string | null): void;
  openRecordModal(eventId?: string | null, recordDate?: string | null, recordId?: string | null): void;
  closeModal(): void;
  setDraftProperties(properties: PropertyDefinition[]): void;

  saveTaskList(form: FormInput): Void;
  createGoalTaskList(name: string, icon: string): Void;
  reorderTaskLists(listIds: readonly string[]): Void;
  deleteTaskList(list: Pick<TaskList, "id">): Void;
  saveRecord(form: FormInput): Void;
  deleteEventRecord(record: Pick<EventRecord, "id">): Void;
  quickRecord(eventId: string): Void;
  saveEvent(form: FormInput, properties: readonly PropertyDefinition[]): Void;
  updateFocusItem(event: FocusItem): Void;
  deleteFocusItem(event: Pick<FocusItem, "id">): Void;
  reorderEvents(listId: string, eventIds: readonly string[]): Void;
  saveFocusSession(session: FocusSession): Void;
  deleteFocusSession(session: Pick<FocusSession, "id">): Void;
  toggleTodo(todoId: string): Void;
  updateTodo(todo: Todo): Void;
  updateSubTodo(todo: Todo): Void;
  deleteTodo(todo: Pick<Todo, "id">): Void;
  deleteSubTodo(todo: Pick<Todo, "id">): Void;
  abandonTodo(todo: Pick<Todo, "id">): Void;
  duplicateTodo(todo: Pick<Todo, "id">): Void;
  createSubTodo(parentId: string, name: string): Void;
  reorderSubTodos(parentId: string, ids: readonly string[]): Void;
  saveTodo(form: FormInput): Void;
  quickCreateTodo(listId: string, name: string, groupId?: string | null): Void;
  reorderTodoGroups(listId: string, groupIds: readonly string[]): Void;
  reorderTodos(listId: string, groupId: string | null | undefined, todoIds: readonly string[]): Void;
  saveCountdown(countdown: Countdown): Void;
  deleteCountdown(countdown: Pick<Countdown, "id">): Void;
  saveWaterGoal(card: WaterGoal): Void;
  deleteWaterGoal(card: Pick<WaterGoal, "id">): Void;
  addWaterRecord(cardId: string, amount: number): Void;
  saveWeightGoal(card: WeightGoal): Void;
  deleteWeightGoal(card: Pick<WeightGoal, "id">): Void;
  addWeightRecord(cardId: string, weight: number): Void;
  saveGoal(goal: Goal): Void;
  createPlanGroup(listId: string, name: string): Void;
  renamePlanGroup(group: Pick<PlanGroup, "id">, name: string): Void;
  deletePlanGroup(group: Pick<PlanGroup, "id">): Void;
  savePlan(plan: Plan): Void;
  deletePlan(plan: Pick<Plan, "id">): Void;
  setPlanCompleted(plan: Pick<Plan, "id">, done: boolean): Void;
  checkInPlan(plan: Pick<Plan, "id">, amount: number): Void;
  updatePlanCompletionRecord(record: Pick<PlanCompletionRecord, "id">, amount: number, date: unknown): Void;
  deletePlanCompletionRecord(record: Pick<PlanCompletionRecord, "id">): Void;
  /** Restores an archive row (its id and kind) to the active status. */
  restoreArchivedItem(id: string, kind: string): Void;
  /** Restores a trash row; `withList` brings a todo's deleted list back with it. */
  restoreDeletedItem(id: string, kind: string, withList?: boolean): Void;
  permanentlyDeleteItem(id: string, kind: string): Void;
  emptyTrash(): Void;
  /** Clears what has been in the trash for more than 30 days. */
  cleanupExpiredTrash(): Void;
  /** Commits a lifecycle patch (restore, permanent deletion, trash clean-up). */
  commitLifecyclePatch(patch: LifecyclePatch, success: string, failurePrefix?: string): Void;
}

export interface AppStore {
  state: AppState;
  api: StoreApi;
  actions: AppActions;
}

const AppStateContext = createContext<AppStore | null>(null);

export function useAppState(): AppStore {
  const store = useContext(AppStateContext);
  if (!store) throw new Error(OUTSIDE_PROVIDER_MESSAGE);
  return store;
}

/**
 * The loading bar is shared by busy actions, sign-in requests and full sync runs, which overlap.
 * Each takes a hold and gives it back; the bar shows while any hold is out. A sign-in or sign-out
 * drops every hold, and a hold given back after that changes nothing.
 */
class LoadingHolds {
  private holds = new Set<symbol>();
  private syncHolds: (() => void)[] = [];

  constructor(private readonly onChange: (loading: boolean) => void) {}

  hold(): () => void {
    const hold = Symbol("loading");
    this.holds.add(hold);
    if (this.holds.size === 1) this.onChange(true);
    return () => {
      if (this.holds.delete(hold) && this.holds.size === 0) this.onChange(false);
    };
  }

  /** The sync engine's on/off switch, as nested holds. */
  setSyncLoading(loading: boolean): void {
    if (loading) this.syncHolds.push(this.hold());
    else this.syncHolds.pop()?.();
  }

  reset(): void {
    this.holds.clear();
    this.syncHolds = [];
  }
}

function sessionOf(state: AppState): { token: string; userId: string } | null {
  const token = state.auth?.token;
  if (!token) return null;
  return { token, userId: userStorageId(state.auth?.user) };
}

type ConfirmApi = { confirm?: (config: ModalFuncProps) => unknown };

/**
 * A question in the page's own dialog: the desktop web view would show a browser box titled with
 * the page's address and English buttons. Closing the dialog counts as no.
 */
function dialogConfirm(modal: ConfirmApi, text: string): Promise<boolean> {
  const open = modal.confirm ?? Modal.confirm;
  return new Promise((resolve) => {
    open({
      title: text,
      okText: "继续",
      cancelText: "取消",
      centered: true,
      onOk: () => resolve(true),
      onCancel: () => resolve(false),
    });
  });
}

export function AppStateProvider(props: AppStateProviderProps) {
  const storage = props.storage ?? defaultStorage();
  const store = props.store ?? sharedLocalStore;
  const { modal } = App.useApp();
  const confirm = props.confirm ?? ((text: string) => dialogConfirm(modal, text));
  const apiRef = useRef<StoreApi | null>(null);
  apiRef.current ??= props.api ?? new VelmoraApi(props.apiBase ?? deploymentApiBase());
  const api = apiRef.current;

  const [state, setState] = useState<AppState>(() =>
    createInitialAppState({
      apiBase: normalizeApiBase(props.apiBase ?? deploymentApiBase()),
      auth: loadStoredAuth(storage),
      path: props.initialPath,
      prefs: loadUiPrefs(storage),
    }),
  );
  // Without an explicit base URL the host is asked for its configured one before anything is sent.
  const [baseReady, setBaseReady] = useState(props.apiBase !== undefined || props.api !== undefined);

  const stateRef = useRef(state);
  const internals = useRef<{
    generation: GenerationCounter;
    loadedUserId: string | null;
    autoSave: boolean;
    savedText: { current: string | null };
    messageTimer: ReturnType<typeof setTimeout> | null;
  }>({ generation: new GenerationCounter(), loadedUserId: null, autoSave: false, savedText: { current: null }, messageTimer: null });

  const wiring = useMemo(() => {
    const inner = internals.current;

    /** The one way the state changes: from the latest state, synchronously visible to the next action. */
    const commit = (update: (current: AppState) => AppState) => {
      const next = update(stateRef.current);
      if (next === stateRef.current) return;
      stateRef.current = next;
      setState(next);
    };
    const updateUi = (update: (ui: UiState, data: SyncData) => UiState) =>
      commit((current) => {
        const ui = update(current.ui, current.data);
        return ui === current.ui ? current : { ...current, ui };
      });

    const setMessage = (text: string) => {
      if (inner.messageTimer !== null) clearTimeout(inner.messageTimer);
      inner.messageTimer = null;
      updateUi((ui) => (ui.message === text ? ui : { ...ui, message: text }));
      if (text === "") return;
      const timer = setTimeout(() => {
        if (inner.messageTimer !== timer) return;
        inner.messageTimer = null;
        updateUi((ui) => (ui.message === text ? { ...ui, message: "" } : ui));
      }, MESSAGE_DURATION_MS);
      inner.messageTimer = timer;
    };

    const loading = new LoadingHolds((flag) => updateUi((ui) => (ui.loading === flag ? ui : { ...ui, loading: flag })));
    const cooldown = new CodeCooldown((seconds) =>
      updateUi((ui) => (ui.codeCooldown === seconds ? ui : { ...ui, codeCooldown: seconds })),
    );

    /** What every change of account does to the engine's bookkeeping. */
    const forgetSession = () => {
      inner.generation.advance();
      inner.loadedUserId = null;
      inner.autoSave = false;
      inner.savedText.current = null;
      loading.reset();
    };

    const signInAccount = (account: AuthAccount) => {
      forgetSession();
      saveStoredAuth(account, storage);
      commit((current) => resetAccountState(current, account));
    };

    const qr = new WeChatQrSignIn({
      api,
      apiBase: () => stateRef.current.apiBase,
      updateQrState: (update) => commit((current) => ({ ...current, weChatQrLogin: update(current.weChatQrLogin) })),
      showMessage: setMessage,
      signIn: signInAccount,
    });

    const emailHost = {
      api,
      apiBase: () => stateRef.current.apiBase,
      loginEmail: () => stateRef.current.loginEmail,
      pendingEmail: () => stateRef.current.pendingEmail,
      loginCode: () => stateRef.current.loginCode,
      rememberEmail: (email: string) => commit((current) => ({ ...current, pendingEmail: email })),
      holdBusy: () => loading.hold(),
      showMessage: setMessage,
      confirm: (text: string) => confirm(text),
      startCooldown: () => cooldown.start(),
      stopQrLogin: () => qr.cancel(),
      signIn: signInAccount,
    };

    const expireSession = () => {
      forgetSession();
      clearStoredAuth(storage);
      commit((current) => resetAccountState(current, null));
    };

    const syncHost: StartupHost = {
      api,
      store,
      cursorStorage: storage,
      session: () => sessionOf(stateRef.current),
      generation: () => inner.generation.current,
      data: () => stateRef.current.data,
      install: (update, savedText) => {
        inner.savedText.current = savedText;
        commit((current) => {
          const data = update(current.data);
          return { ...current, data, ui: ensureSelectionState(current.ui, data) };
        });
      },
      setLoading: (flag) => loading.setSyncLoading(flag),
      showMessage: setMessage,
      expireSession,
      loadedUserId: () => inner.loadedUserId,
      markLoaded: (userId) => {
        inner.loadedUserId = userId;
      },
      enableAutoSave: () => {
        inner.autoSave = true;
      },
    };

    /**
     * Runs one data action: built from the state it was called on, then applied, uploaded and, on
     * failure, queued for the user who made it (even if that user has signed out meanwhile).
     */
    const perform = async (build: (ctx: ActionContext) => ActionOutcome): Promise<void> => {
      const current = stateRef.current;
      const session = sessionOf(current);
      const outcome = build(createActionContext(current, now()));
      if (outcome === null) return;
      if (isRefusal(outcome)) {
        if (session) setMessage(outcome.refusal);
        return;
      }
      // Without a token nothing happens, except for the few plans that then only queue.
      if (!session && !outcome.withoutToken) return;
      const plan: DataActionPlan = outcome;
      const generation = inner.generation.current;
      const userId = current.auth ? userStorageId(current.auth.user) : null;
      const runtime: ActionRuntime = {
        apply: (applied) =>
          commit((latest) => {
            const next = { ...latest, data: applyChanges(latest.data, applied.changes) };
            return applied.view ? applied.view(next) : next;
          }),
        upload: (call) => sendUpload(api, session?.token ?? "", call),
        queue: (key, record) => queueOutboxItem(userId, key, record.id, record, store),
        setMessage,
        holdBusy: () => loading.hold(),
        isCurrent: () => inner.generation.isCurrent(generation),
      };
      await runDataAction(runtime, plan, session !== null);
    };
    const act =
      <A extends unknown[]>(builder: (ctx: ActionContext, ...args: A) => ActionOutcome) =>
      (...args: A) =>
        perform((ctx) => builder(ctx, ...args));

    const actions: AppActions = {
      setMessage,
      setLoginEmail: (text) => commit((current) => ({ ...current, loginEmail: text, pendingEmail: text })),
      setLoginCode: (text) => commit((current) => ({ ...current, loginCode: text })),
      sendCode: (force = false) => sendEmailCode(emailHost, force),
      login: () => loginWithEmail(emailHost),
      openWeChatQrLogin: () => qr.open(),
      refreshWeChatQrLogin: () => qr.refresh(),
      closeWeChatQrLogin: () => qr.close(),
      logout: () => {
        qr.cancel();
        const session = sessionOf(stateRef.current);
        if (session) clearSyncCursors(session.userId, storage);
        forgetSession();
        clearStoredAuth(storage);
        commit((current) => resetAccountState(current, null));
      },
      loadData: async () => {
        await runSync(syncHost, { mode: "full", announce: true });
      },
      setNav: (nav) => updateUi((ui, data) => setNavView(ui, data, nav)),
      setStatsTab: (tab) => updateUi((ui) => ({ ...ui, statsTab: tab })),
      selectList: (listId) => updateUi((ui, data) => selectListView(ui, data, listId)),
      selectEvent: (eventId) => updateUi((ui) => ({ ...ui, selectedEventId: eventId })),
      setEventStatsDimension: (dimension) =>
        updateUi((ui) => ({ ...ui, eventStatsDimension: dimension, eventStatsDate: todayKey() })),
      setEventStatsDate: (date) => updateUi((ui) => ({ ...ui, eventStatsDate: date })),
      setTodoViewMode: (mode) => {
        const todoViewMode = normalizeTodoViewMode(mode);
        updateUi((ui) => ({ ...ui, todoViewMode }));
        saveUiPrefs({ todoViewMode }, storage);
      },
      setViewMode: (mode) => {
        const viewMode = normalizeViewMode(mode);
        updateUi((ui) => ({ ...ui, viewMode }));
        saveUiPrefs({ viewMode }, storage);
      },
      setViewDate: (date) => updateUi((ui) => ({ ...ui, viewDate: date })),
      navigateViewDate: (step) => updateUi((ui) => ({ ...ui, viewDate: stepViewDate(ui.viewDate, ui.viewMode, step) })),
      goToToday: () => updateUi((ui) => ({ ...ui, viewDate: todayKey() })),
      openTaskListModal: (listId, listType) =>
        updateUi((ui, data) => {
          const list = listId ? data.task_lists.find((candidate) => candidate?.id === listId) : undefined;
          const kind = listType || (list ? taskListType(list) : "NORMAL");
          return { ...ui, modal: { type: "task-list", taskListId: listId ?? null, taskListType: kind } };
        }),
      openEventModal: (eventId) =>
        commit((current) => {
          const event = eventId ? current.data.focus_items.find((item) => item?.id === eventId) : undefined;
          return {
            ...current,
            draftProperties: event ? eventProperties(event) : [],
            ui: { ...current.ui, modal: { type: "event", eventId: eventId ?? null } },
          };
        }),
      openTodoModal: (quadrant) => updateUi((ui) => ({ ...ui, modal: { type: "todo", quadrant: quadrant ?? null } })),
      openRecordModal: (eventId, recordDate, recordId) =>
        updateUi((ui) => openRecordModalView(ui, eventId, recordDate, recordId)),
      closeModal: () => commit(closeModalState),
      setDraftProperties: (properties) => commit((current) => ({ ...current, draftProperties: properties })),

      saveTaskList: act(taskLists.saveTaskList),
      createGoalTaskList: act(taskLists.createGoalTaskList),
      reorderTaskLists: act(taskLists.reorderTaskLists),
      deleteTaskList: act(taskLists.deleteTaskList),
      saveRecord: act(events.saveRecord),
      deleteEventRecord: act(events.deleteEventRecord),
      quickRecord: act(events.quickRecord),
      saveEvent: act(events.saveEvent),
      updateFocusItem: act(events.updateFocusItem),
      deleteFocusItem: act(events.deleteFocusItem),
      reorderEvents: act(events.reorderEvents),
      saveFocusSession: act(focus.saveFocusSession),
      deleteFocusSession: act(focus.deleteFocusSession),
      toggleTodo: act(todos.toggleTodo),
      updateTodo: act(todos.updateTodo),
      updateSubTodo: act(todos.updateSubTodo),
      deleteTodo: act(todos.deleteTodo),
      deleteSubTodo: act(todos.deleteSubTodo),
      abandonTodo: act(todos.abandonTodo),
      duplicateTodo: act(todos.duplicateTodo),
      createSubTodo: act(todos.createSubTodo),
      reorderSubTodos: act(todos.reorderSubTodos),
      saveTodo: act(todos.saveTodo),
      quickCreateTodo: act(todos.quickCreateTodo),
      reorderTodoGroups: act(todos.reorderTodoGroups),
      reorderTodos: act(todos.reorderTodos),
      saveCountdown: act(countdowns.saveCountdown),
      deleteCountdown: act(countdowns.deleteCountdown),
      saveWaterGoal: act(health.saveWaterGoal),
      deleteWaterGoal: act(health.deleteWaterGoal),
      addWaterRecord: act(health.addWaterRecord),
      saveWeightGoal: act(health.saveWeightGoal),
      deleteWeightGoal: act(health.deleteWeightGoal),
      addWeightRecord: act(health.addWeightRecord),
      saveGoal: act(plans.saveGoal),
      createPlanGroup: act(plans.createPlanGroup),
      renamePlanGroup: act(plans.renamePlanGroup),
      deletePlanGroup: act(plans.deletePlanGroup),
      savePlan: act(plans.savePlan),
      deletePlan: act(plans.deletePlan),
      setPlanCompleted: act(plans.setPlanCompleted),
      checkInPlan: act(plans.checkInPlan),
      updatePlanCompletionRecord: act(plans.updatePlanCompletionRecord),
      deletePlanCompletionRecord: act(plans.deletePlanCompletionRecord),
      restoreArchivedItem: act(archive.restoreArchivedItem),
      restoreDeletedItem: act(trash.restoreDeletedItem),
      permanentlyDeleteItem: act(trash.permanentlyDeleteItem),
      emptyTrash: act(trash.emptyTrash),
      cleanupExpiredTrash: act(trash.cleanupExpiredTrash),
      commitLifecyclePatch: (patch, success, failurePrefix) =>
        perform(() => lifecyclePatchPlan(patch, success, failurePrefix)),
    };

    const dispose = () => {
      qr.cancel();
      cooldown.stop();
      if (inner.messageTimer !== null) clearTimeout(inner.messageTimer);
      inner.messageTimer = null;
    };

    return { actions, syncHost, dispose, setApiBase: (base: string) => commit((current) => ({ ...current, apiBase: base })) };
    // The store is built once; everything it reads later goes through refs.
  }, []);

  useEffect(() => wiring.dispose, [wiring]);

  useEffect(() => {
    if (baseReady) return;
    let cancelled = false;
    void loadDeploymentApiBase().then((base) => {
      if (cancelled) return;
      const normalized = normalizeApiBase(base);
      api.setBaseUrl(normalized);
      wiring.setApiBase(normalized);
      setBaseReady(true);
    });
    return () => {
      cancelled = true;
    };
  }, [api, baseReady, wiring]);

  // The start-up step, once per signed-in user.
  const token = state.auth?.token;
  useEffect(() => {
    if (baseReady && token) void runStartupStep(wiring.syncHost);
  }, [baseReady, token, state.auth, wiring]);

  // Automatic snapshot saving of every change while the user's start-up step has enabled it.
  useEffect(() => {
    const inner = internals.current;
    const session = sessionOf(stateRef.current);
    if (!session || !inner.autoSave || stateRef.current.data !== state.data) return;
    void autoSaveSnapshot(store, session.userId, state.data, inner.savedText);
  }, [state.data, store]);

  const value = useMemo<AppStore>(() => ({ state, api, actions: wiring.actions }), [state, api, wiring]);
  return <AppStateContext.Provider value={value}>{props.children}</AppStateContext.Provider>;
}
