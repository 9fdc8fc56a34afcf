import { lazy, Suspense, useState } from "react";
import { createHashRouter, Navigate, RouterProvider, useLocation } from "react-router";
import { AppStateProvider, useAppState } from "../data/AppStateProvider";
import { AppProviders } from "./AppProviders";
import { FocusTimerProviderSlot, TrayBridgeSlot, UpdatePromptSlot } from "./appSlots";
import { FeedbackLayer } from "./FeedbackLayer";
import { pathFromHash, resolveRoute } from "./routes";

// Each side of the sign-in gate is its own chunk: a signed-out start loads no shell, and a
// signed-in one no sign-in page.
const LoginPage = lazy(() => import("../account/LoginPage"));
const ProtectedShell = lazy(() => import("./ProtectedShell"));

function RouteGate() {
  const { state } = useAppState();
  const { pathname } = useLocation();
  const decision = resolveRoute(pathname, Boolean(state.auth?.token));
  if ("redirect" in decision) return <Navigate to={decision.redirect} replace />;
  return (
    <Suspense fallback={<div className="app-loading" aria-busy="true" />}>
      {decision.route === "login" ? <LoginPage /> : <ProtectedShell route={decision.route} />}
    </Suspense>
  );
}

/** Everything under the router: the tray bridge and the page the address names. */
export function AppRouterRoot() {
  return (
    <>
      <TrayBridgeSlot />
      <RouteGate />
    </>
  );
}

/** The main window's application, outside in: kit, store, focus timer, router, update, feedback. */
export function MainApp() {
  const [router] = useState(() => createHashRouter([{ path: "*", element: <AppRouterRoot /> }]));
  const [initialPath] = useState(() => pathFromHash(window.location.hash));
  return (
    <AppProviders>
      <AppStateProvider initialPath={initialPath}>
        <FocusTimerProviderSlot>
          <RouterProvider router={router} />
          <UpdatePromptSlot />
          <FeedbackLayer />
        </FocusTimerProviderSlot>
      </AppStateProvider>
    </AppProviders>
  );
}

export default MainApp;
