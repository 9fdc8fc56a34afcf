// The web view's local storage, shared by both windows. Modules that keep small records there take
// a storage argument so that tests, benchmarks and node scripts can hand them an in-memory one.

/** The part of the Web Storage interface these modules use. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The page's local storage; an empty in-memory stand-in where there is none (node). */
export function defaultStorage(): KeyValueStorage {
  const platform = (globalThis as { localStorage?: KeyValueStorage }).localStorage;
  if (platform) return platform;
  fallback ??= createMemoryStorage();
  return fallback;
}

let fallback: KeyValueStorage | undefined;

export function createMemoryStorage(entries: Record<string, string> = {}): KeyValueStorage {
  const values = new Map(Object.entries(entries));
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, String(value)),
    removeItem: (key) => void values.delete(key),
  };
}

/** The stored text, or null when there is none or the storage refuses to be read. */
export function readItem(storage: KeyValueStorage, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}
