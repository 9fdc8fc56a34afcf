import { createContext, useContext } from "react";

/** What the focus timer is doing, as far as the navigation rail cares. */
export type FocusNavState = "idle" | "running" | "paused";

/**
 * What the shared focus timer is doing, for the navigation rail's focus button. The focus timer
 * provider supplies it; without one the timer is idle.
 */
export const FocusNavStateContext = createContext<FocusNavState>("idle");

export function useFocusNavState(): FocusNavState {
  return useContext(FocusNavStateContext);
}
