import { isPlainObject, parseJson } from "../model/json";
import { defaultStorage, readItem, type KeyValueStorage } from "./webStorage";

// View preferences of this machine, shared by both windows through the web view's local storage.
// Each feature owns its own keys; this module only reads and merges the object.

export const UI_PREFS_KEY = "velmora_ui_prefs";

export interface UiPrefs {
  themeColor?: string;
  windowBackground?: string;
  windowBackgroundCustom?: string;
  windowBackgroundDim?: number;
  sidebarWidth?: number;
  eventCardsWidth?: number;
  todoListWidth?: number;
  goalDisplayMode?: string;
  todoViewMode?: string;
  viewMode?: string;
  [key: string]: unknown;
}

/** The stored preferences; missing, unreadable or non-object text reads as none. */
export function loadUiPrefs(storage: KeyValueStorage = defaultStorage()): UiPrefs {
  const value = parseJson<unknown>(readItem(storage, UI_PREFS_KEY), null);
  return isPlainObject(value) ? (value as UiPrefs) : {};
}

/**
 * Merges the given fields over the stored preferences. A preference that cannot be written (a
 * full or disabled storage) is not worth interrupting the user for: the view still changes.
 */
export function saveUiPrefs(update: Partial<UiPrefs>, storage: KeyValueStorage = defaultStorage()): void {
  try {
    storage.setItem(UI_PREFS_KEY, JSON.stringify({ ...loadUiPrefs(storage), ...update }));
  } catch {
    // the change stays in effect for this session
  }
}
