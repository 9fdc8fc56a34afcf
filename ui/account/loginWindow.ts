import { currentWindow, type LogicalSize } from "../host/runtime";

export interface WindowLayout {
  size: LogicalSize;
  minSize: LogicalSize;
}

/** The compact window of the sign-in page. */
export const LOGIN_WINDOW: WindowLayout = { size: { width: 980, height: 680 }, minSize: { width: 920, height: 640 } };
/** The window of the signed-in application. */
export const MAIN_WINDOW: WindowLayout = { size: { width: 1280, height: 820 }, minSize: { width: 1080, height: 720 } };

let pending: Promise<void> = Promise.resolve();

/**
 * Resizes and centres the window. Requests run one after another, so entering and leaving the
 * page in quick succession ends with the size of the last request, never a mix of both.
 */
export function fitWindow(layout: WindowLayout): Promise<void> {
  pending = pending
    .then(async () => {
      // Each step waits for the one before, and the old minimum goes before the new size: a
      // minimum above the current size makes the window grow to it on its own, and a resize
      // asked for while that in-between resize is under way can be lost on a busy machine,
      // leaving the window at the minimum.
      await currentWindow.setMinSize(null);
      await currentWindow.setSize(layout.size);
      await currentWindow.setMinSize(layout.minSize);
      await currentWindow.center();
    })
    .catch(() => {
      // A window that cannot be resized stays usable at its current size.
    });
  return pending;
}
