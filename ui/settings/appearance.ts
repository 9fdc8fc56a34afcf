import { saveUiPrefs, loadUiPrefs } from "../data/uiPrefs";
import { defaultStorage, type KeyValueStorage } from "../data/webStorage";
import { applyWindowBackground, PLAIN_BACKGROUND_ID, WINDOW_BACKGROUND_CHANGE_EVENT } from "../kit/themeTokens";

// Changing the appearance: store the choice, repaint this window and tell the component kit.

export interface AppearanceTarget {
  storage?: KeyValueStorage;
  doc?: Document;
  events?: Pick<EventTarget, "dispatchEvent">;
}

function reapply({ storage, doc = document, events = window }: AppearanceTarget): void {
  applyWindowBackground(doc, storage);
  events.dispatchEvent(new Event(WINDOW_BACKGROUND_CHANGE_EVENT));
}

/** A theme is a plain look: choosing one takes the window back to the plain background. */
export function setThemeColor(themeId: string, target: AppearanceTarget = {}): void {
  saveUiPrefs({ themeColor: themeId, windowBackground: PLAIN_BACKGROUND_ID }, target.storage);
  reapply(target);
}

/**
 * Stores the background (and the user's picture and the veil strength when given) and repaints.
 * Answers false when the picture could not be stored (the storage is full): the background then
 * stays as it was rather than showing a picture that will be gone at the next start.
 */
export function setWindowBackground(
  backgroundId: string,
  customPicture?: string,
  veil?: number,
  target: AppearanceTarget = {},
): boolean {
  const storage = target.storage ?? defaultStorage();
  const before = loadUiPrefs(storage);
  saveUiPrefs(
    {
      windowBackground: backgroundId,
      ...(customPicture !== undefined ? { windowBackgroundCustom: customPicture } : {}),
      ...(veil !== undefined ? { windowBackgroundDim: veil } : {}),
    },
    storage,
  );
  if (customPicture !== undefined && loadUiPrefs(storage).windowBackgroundCustom !== customPicture) {
    saveUiPrefs({ windowBackground: before.windowBackground ?? PLAIN_BACKGROUND_ID }, storage);
    reapply({ ...target, storage });
    return false;
  }
  reapply({ ...target, storage });
  return true;
}
