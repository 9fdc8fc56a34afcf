/** The parsed JSON text, or `fallback` when the text is missing, empty or not valid JSON. */
export function parseJson<T>(text: unknown, fallback: T): T {
  if (typeof text !== "string" || text.trim() === "") return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

/** A JSON text that must hold an object (such as `extra_info`); anything else reads as {}. */
export function parseJsonObject(text: unknown): Record<string, unknown> {
  const value = parseJson<unknown>(text, null);
  return isPlainObject(value) ? value : {};
}

/** A JSON text that must hold an array (such as `sub_todo_snapshot`); anything else reads as []. */
export function parseJsonArray(text: unknown): unknown[] {
  const value = parseJson<unknown>(text, null);
  return Array.isArray(value) ? value : [];
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
