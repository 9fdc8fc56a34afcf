import { currentWindow, type LogicalSize } from "../shell/runtime";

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
 * page in quick succession ends with the size of the last request, never a mix of both. The
 * three steps of one request go out together: the host handles them in the order sent, and the
 * first screen need not wait for three round trips.
 */
export function fitWindow(layout: WindowLayout): Promise<void> {
  pending = pending
    .then(async () => {
      await Promise.all([
        currentWindow.setMinSize(layout.minSize),
        currentWindow.setSize(layout.size),
        currentWindow.center(),
      ]);
    })
    .catch(() => {
      // A window that cannot be resized stays usable at its current size.
    });
  return pending;
}
