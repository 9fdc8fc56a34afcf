import { invoke, isDesktopRuntime } from "../host/runtime";

/**
 * Shows the running time beside the tray icon and swaps the icon to the stopwatch; null or ""
 * restores the normal icon. Called on every timer tick, so a failure is dropped: the next tick
 * tries again and the timer itself must never stumble over the tray.
 */
export async function setTrayTitle(title: string | null): Promise<void> {
  if (!isDesktopRuntime()) return;
  try {
    await invoke("tray_set_title", { title });
  } catch {
    // See above: the tray is decoration for the timer.
  }
}

/** Brings the main window forward and, when a page is named, asks it to go there. */
export async function openMainWindow(page?: string): Promise<void> {
  if (!isDesktopRuntime()) return;
  try {
    await invoke("tray_open_main", { page: page ?? null });
  } catch {
    // A missing main window leaves nothing the tray could do instead.
  }
}

/** Ends the application; a failure reaches the caller so it can tell the user. */
export async function quitApplication(): Promise<void> {
  if (!isDesktopRuntime()) return;
  await invoke("tray_quit");
}
