import { Suspense, useEffect, useRef, useState } from "react";
import { Navigate, useLocation, useNavigate } from "react-router";
import { useAppState } from "../data/AppStateProvider";
import { useFocusNavState } from "../focus/focusNavContext";
import { listen } from "../host/runtime";
import { taskListType } from "../model/listContents";
import { GlobalSearch } from "../search/GlobalSearch";
import type { SearchTarget } from "../search/search";
import { SettingsModal } from "../settings/SettingsModal";
import { UserAvatarMenu } from "../settings/UserAvatarMenu";
import { TodoViewToolbar } from "../todos/TodoViewToolbar";
import { parseTrayAction, TRAY_ACTION_EVENT } from "../tray/trayActions";
import { AppModals } from "./AppModals";
import { DesktopLayout } from "./DesktopLayout";
import { PAGES } from "./pages";
import { LOGIN_PATH, navPath, statsTabOfPath, type NavId } from "./routes";
import { SidebarNav } from "./SidebarNav";

/** The signed-in frame around every page: rail, top bar, page, dialogs, and the tray's requests. */
export function ProtectedShell({ route }: { route: NavId }) {
  const { state, actions } = useAppState();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const focusState = useFocusNavState();
  const openSearchTarget = useOpenSearchTarget();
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

  const Page = PAGES[route];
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
        search={<GlobalSearch onOpen={openSearchTarget} />}
        account={<UserAvatarMenu user={state.auth.user} apiBase={state.apiBase} onLogout={logout} />}
        toolbar={
          showTodoToolbar ? (
            <TodoViewToolbar mode={state.ui.todoViewMode} onChange={actions.setTodoViewMode} />
          ) : undefined
        }
      >
        <Suspense fallback={<div className="page-loading" />}>
          <Page />
        </Suspense>
      </DesktopLayout>
      <AppModals />
      <SettingsModal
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
function useOpenSearchTarget(): (target: SearchTarget) => void {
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
