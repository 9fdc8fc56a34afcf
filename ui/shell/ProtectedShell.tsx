import { mdiFormatListBulleted, mdiViewColumnOutline, mdiViewGridOutline } from "@mdi/js";
import { lazy, Suspense, useEffect, useRef, useState } from "react";
import { Navigate, useLocation, useNavigate } from "react-router";
import { useAppState } from "../data/AppStateProvider";
import { taskListType } from "../data/lists";
import { AppModals } from "./AppModals";
import { DesktopLayout } from "./DesktopLayout";
import { useFocusNavState } from "./focusNavContext";
import { PagePlaceholder } from "./PagePlaceholder";
import { LOGIN_PATH, navPath, statsTabOfPath, type NavId } from "./routes";
import { listen } from "./runtime";
import { SettingsPlaceholder } from "./SettingsPlaceholder";
import { SidebarNav } from "./SidebarNav";
import { SvgIcon } from "./SvgIcon";
import { parseTrayAction, TRAY_ACTION_EVENT } from "./trayActions";
import { UserAvatarMenu } from "./UserAvatarMenu";

const TasksPage = lazy(() => import("./TasksPage"));

/** What a search result hands the shell: the page it lives on and, when it has one, its list. */
export interface SearchTarget {
  route: "tasks" | "view";
  taskListId?: string | null;
}

const TODO_VIEW_MODES = [
  { mode: "list", title: "列表视图", icon: mdiFormatListBulleted },
  { mode: "quadrant", title: "四象限视图", icon: mdiViewGridOutline },
  { mode: "board", title: "看板视图", icon: mdiViewColumnOutline },
] as const;

function TodoViewToolbar({ mode, onChange }: { mode: string; onChange: (mode: string) => void }) {
  return (
    <div className="todo-view-toolbar" role="group" aria-label="待办视图">
      {TODO_VIEW_MODES.map((item) => (
        <button
          key={item.mode}
          type="button"
          className={`topbar-icon-button${mode === item.mode ? " is-active" : ""}`}
          title={item.title}
          aria-pressed={mode === item.mode}
          onClick={() => onChange(item.mode)}
        >
          <SvgIcon path={item.icon} size={18} />
        </button>
      ))}
    </div>
  );
}

function PageView({ nav }: { nav: NavId }) {
  if (nav === "tasks") return <TasksPage />;
  return <PagePlaceholder nav={nav} />;
}

/** The signed-in frame around every page: rail, top bar, page, dialogs, and the tray's requests. */
export function ProtectedShell({ route }: { route: NavId }) {
  const { state, actions } = useAppState();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const focusState = useFocusNavState();
  const [settingsOpen, setSettingsOpen] = useState(false);

  // The tray's requests arrive at any time; they must reach the actions of the moment.
  const latest = useRef({ actions, navigate, setSettingsOpen });
  latest.current = { actions, navigate, setSettingsOpen };

  useEffect(() => {
    let active = true;
    let stop: (() => void) | null = null;
    void listen(TRAY_ACTION_EVENT, ({ payload }) => {
      const action = parseTrayAction(payload);
      const { actions: current, navigate: go, setSettingsOpen: showSettings } = latest.current;
      if (action === "sync") void current.loadData();
      else if (action === "settings") showSettings(true);
      else if (action === "logout") {
        showSettings(false);
        current.logout();
        go(LOGIN_PATH, { replace: true });
      }
    }).then((unlisten) => {
      if (active) stop = unlisten;
      else unlisten();
    });
    return () => {
      active = false;
      stop?.();
    };
  }, []);

  // The address bar (history, a link, the tray) may change the page without the rail; the store
  // follows so that every screen agrees on where the user is.
  const nav = state.ui.nav;
  const statsTab = state.ui.statsTab;
  useEffect(() => {
    if (nav !== route) actions.setNav(route);
    if (route === "stats") {
      const tab = statsTabOfPath(pathname);
      if (tab !== statsTab) actions.setStatsTab(tab);
    }
    // Only a change of address moves the store here; the store's own moves go with a navigation.
  }, [route, pathname]);

  if (!state.auth?.token) return <Navigate to={LOGIN_PATH} replace />;

  const goTo = (id: NavId) => {
    actions.setNav(id);
    navigate(navPath(id));
  };
  const logout = () => {
    setSettingsOpen(false);
    actions.logout();
    navigate(LOGIN_PATH, { replace: true });
  };

  const selectedList = state.data.task_lists.find((list) => list.id === state.ui.selectedTaskListId);
  const showTodoToolbar = route === "tasks" && selectedList !== undefined && taskListType(selectedList) === "TODO";

  return (
    <>
      <DesktopLayout
        nav={
          <SidebarNav
            active={route}
            focusState={focusState}
            onNavigate={goTo}
            onSync={() => actions.loadData()}
            onOpenSettings={() => setSettingsOpen(true)}
          />
        }
        account={<UserAvatarMenu user={state.auth.user} apiBase={state.apiBase} onLogout={logout} />}
        toolbar={
          showTodoToolbar ? (
            <TodoViewToolbar mode={state.ui.todoViewMode} onChange={actions.setTodoViewMode} />
          ) : undefined
        }
      >
        <Suspense fallback={<div className="page-loading" />}>
          <PageView nav={route} />
        </Suspense>
      </DesktopLayout>
      <AppModals />
      <SettingsPlaceholder
        open={settingsOpen}
        user={state.auth.user}
        apiBase={state.apiBase}
        onClose={() => setSettingsOpen(false)}
        onLogout={logout}
      />
    </>
  );
}

/** Opens a search result: its list becomes the selected one, then its page is shown. */
export function useOpenSearchTarget(): (target: SearchTarget) => void {
  const { actions } = useAppState();
  const navigate = useNavigate();
  return (target) => {
    if (target.taskListId) actions.selectList(target.taskListId);
    const nav: NavId = target.route === "view" ? "view" : "tasks";
    actions.setNav(nav);
    navigate(navPath(nav));
  };
}

export default ProtectedShell;
