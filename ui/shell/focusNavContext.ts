import { createContext, useContext } from "react";
import type { FocusNavState } from "./navItems";

/**
 * What the shared focus timer is doing, for the navigation rail's focus button. The focus timer
 * provider supplies it; without one the timer is idle.
 */
export const FocusNavStateContext = createContext<FocusNavState>("idle");

export function useFocusNavState(): FocusNavState {
  return useContext(FocusNavStateContext);
}
