import type { EventRecord, FocusItem } from "./entities";
import { isPlainObject, parseJson } from "./json";
import { listSort } from "./listContents";

/** One property definition of an event, as stored in its `dynamic_properties` text. */
export interface PropertyDefinition {
  id: string;
  name?: string;
  /** "SWITCH", "NUMBER", "TEXT", "SINGLE_CHOICE", "MULTIPLE_CHOICE", "RATING" or "IMAGE". */
  type?: string;
  description?: string;
  unit?: string;
  defaultValue?: string;
  required?: boolean;
  isRequired?: boolean;
  /** JSON text (or, from some clients, an object) with `propertyId` and `expectedValue`. */
  displayCondition?: unknown;
  level?: number;
  options?: unknown[];
  /** JSON text of `id`, `name`, `color` entries. */
  optionsData?: string;
  sortOrder?: number;
  [field: string]: unknown;
}

/**
 * The event's property definitions in display order. A definition stored without `sortOrder`
 * takes its position in the stored list, so lists saved by clients that never wrote positions
 * keep the order they were saved in.
 */
export function eventProperties(event: Partial<FocusItem> | null | undefined): PropertyDefinition[] {
  const stored = parseJson<unknown>(event?.dynamic_properties, []);
  if (!Array.isArray(stored)) return [];
  const definitions: PropertyDefinition[] = [];
  stored.forEach((entry, index) => {
    if (!isPlainObject(entry)) return;
    const definition = entry as PropertyDefinition;
    definitions.push(definition.sortOrder === undefined || definition.sortOrder === null
      ? { ...definition, sortOrder: index }
      : definition);
  });
  return listSort(definitions);
}

/**
 * The record's values by property id. Values are texts; a number or flag written by another
 * client is read as its text, and a nested value as its JSON text, so every reader sees one form.
 */
export function propertyValues(record: Partial<EventRecord> | null | undefined): Record<string, string> {
  const stored = parseJson<unknown>(record?.property_values, {});
  if (!isPlainObject(stored)) return {};
  const values: Record<string, string> = {};
  for (const [propertyId, value] of Object.entries(stored)) {
    if (value === null || value === undefined) continue;
    values[propertyId] = typeof value === "string" ? value
      : typeof value === "object" ? JSON.stringify(value)
      : String(value);
  }
  return values;
}
