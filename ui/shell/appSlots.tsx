import { lazy, Suspense, type ReactNode } from "react";
import { useAppState } from "../data/AppStateProvider";

// Loaded on its own: it shows nothing until well after the first paint.
const DesktopUpdatePrompt = lazy(() => import("../update/DesktopUpdatePrompt"));

// Places in the main application's composition that features built elsewhere plug into. Each
// starts as a pass-through; the feature replaces its entry here and nothing else changes.

/** The shared focus timer (provides FocusNavStateContext among others). */
export function FocusTimerProviderSlot({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** Turns the tray panel's events into store actions; rendered inside the router. */
export function TrayBridgeSlot() {
  return null;
}

/** Offers a newer version of the desktop app when one is published. */
export function UpdatePromptSlot() {
  const { state } = useAppState();
  return (
    <Suspense fallback={null}>
      <DesktopUpdatePrompt baseUrl={state.apiBase} />
    </Suspense>
  );
}
