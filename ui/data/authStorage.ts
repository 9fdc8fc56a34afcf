import type { AuthAccount } from "./account";
import { isPlainObject, parseJson } from "../model/json";
import { defaultStorage, readItem, type KeyValueStorage } from "./webStorage";

// The signed-in account lives in local storage so that both windows and the next start see it.

export const AUTH_STORAGE_KEY = "velmora.desktop.auth";

/** The stored account; text that does not parse, or parses to something else, is no account. */
export function loadStoredAuth(storage: KeyValueStorage = defaultStorage()): AuthAccount | null {
  const value = parseJson<unknown>(readItem(storage, AUTH_STORAGE_KEY), null);
  if (!isPlainObject(value)) return null;
  const { token, user } = value;
  if (typeof token !== "string" || token === "" || !isPlainObject(user)) return null;
  return value as unknown as AuthAccount;
}

/**
 * Keeps the account for the next start. A storage that refuses the write (full, disabled) leaves
 * the user signed in for this run only; that is no reason to fail the sign-in.
 */
export function saveStoredAuth(account: AuthAccount, storage: KeyValueStorage = defaultStorage()): void {
  try {
    storage.setItem(AUTH_STORAGE_KEY, JSON.stringify(account));
  } catch {
    // kept in memory only
  }
}

export function clearStoredAuth(storage: KeyValueStorage = defaultStorage()): void {
  try {
    storage.removeItem(AUTH_STORAGE_KEY);
  } catch {
    // nothing stored that could be read back either
  }
}
