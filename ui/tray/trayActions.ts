// Requests the tray panel sends to the main window's shell with the "tray-action" event.

export const TRAY_ACTION_EVENT = "tray-action";

export type TrayAction = "sync" | "settings" | "logout";

const TRAY_ACTIONS: readonly TrayAction[] = ["sync", "settings", "logout"];

/**
 * The action a payload asks for, or null. Only the three requests the tray panel sends are
 * honoured: any other event that happens to carry this name must not sign the user out.
 */
export function parseTrayAction(payload: unknown): TrayAction | null {
  return TRAY_ACTIONS.find((action) => action === payload) ?? null;
}
