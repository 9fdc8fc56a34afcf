import type { EventRecord } from "../model/entities";
import type { PropertyDefinition } from "../model/properties";
import { parseJson } from "../model/json";
import { timestamp } from "../model/time";
import { CHOICE_FALLBACK_COLORS, optionLabel, readableChoiceColor, recordPropertyOptions, type StoredOption } from "./propertyOptions";
import { propertyType } from "./propertyTypes";

// The record form's values: read from a stored record value text into what each control edits,
// and written back as the form fields the store encodes. Reading then writing an untouched value
// gives back the stored text, so opening and saving a record changes nothing it should not.

export interface FieldValue {
  /** Number and text fields, and the free text beside choice chips. */
  text: string;
  /** Submitted values of the checked chips. */
  chosen: string[];
  on: boolean;
  /** 0 (no star) to 5. */
  rating: number;
  images: string[];
}

export const EMPTY_FIELD: FieldValue = { text: "", chosen: [], on: false, rating: 0, images: [] };

export interface ChoiceChip {
  value: string;
  label: string;
  color: string;
  textColor: string;
  /** Texts a stored value may use for this option. */
  keys: string[];
}

function fieldText(option: StoredOption, key: "id" | "value" | "label" | "name"): string {
  if (typeof option === "string") return key === "label" ? option : "";
  const value = option[key];
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
}

/** The chips of a choice property, in option order. */
export function choiceChips(property: PropertyDefinition, primary: string): ChoiceChip[] {
  return recordPropertyOptions(property).map((option, index) => {
    const label = fieldText(option, "label") || fieldText(option, "name") || fieldText(option, "value") || optionLabel(option) || `选项${index + 1}`;
    const value = fieldText(option, "id") || fieldText(option, "value") || label;
    const stored = typeof option === "string" ? "" : typeof option.color === "string" ? option.color.trim() : "";
    const color = stored || CHOICE_FALLBACK_COLORS[index % CHOICE_FALLBACK_COLORS.length] || primary;
    const keys = [fieldText(option, "id"), fieldText(option, "value"), label].filter((key) => key !== "");
    return { value, label, color, textColor: readableChoiceColor(color), keys };
  });
}

function splitValues(raw: string): string[] {
  return raw
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

/** Image addresses of a stored value: a JSON array, else the text one address per line. */
export function imageAddresses(raw: string): string[] {
  const parsed = parseJson<unknown>(raw, null);
  const lines = Array.isArray(parsed) ? parsed.map((entry) => (typeof entry === "string" ? entry : "")) : raw.split(/\r?\n/);
  return lines.map((line) => line.trim()).filter((line) => line !== "");
}

/** The value a field starts with: the record's own, else the property's default, else nothing. */
export function initialRawValue(property: PropertyDefinition, values: Record<string, string> | null): string {
  const own = values?.[property.id];
  if (typeof own === "string") return own;
  return typeof property.defaultValue === "string" ? property.defaultValue : "";
}

export function decodeFieldValue(property: PropertyDefinition, raw: string, primary: string): FieldValue {
  const type = propertyType(property.type);
  if (type === "SWITCH") {
    const text = raw.trim().toLowerCase();
    return { ...EMPTY_FIELD, on: text === "true" || text === "1" };
  }
  if (type === "RATING") {
    const value = Number(raw.trim());
    return { ...EMPTY_FIELD, rating: Number.isFinite(value) ? Math.min(5, Math.max(0, Math.round(value))) : 0 };
  }
  if (type === "IMAGE") return { ...EMPTY_FIELD, images: imageAddresses(raw) };
  if (type === "SINGLE_CHOICE" || type === "MULTIPLE_CHOICE") {
    const chips = choiceChips(property, primary);
    const current = splitValues(raw);
    const chosen = chips.filter((chip) => chip.keys.some((key) => current.includes(key))).map((chip) => chip.value);
    const custom = current.find((value) => !chips.some((chip) => chip.keys.includes(value))) ?? "";
    return { ...EMPTY_FIELD, chosen: type === "SINGLE_CHOICE" ? chosen.slice(0, 1) : chosen, text: custom };
  }
  return { ...EMPTY_FIELD, text: raw };
}

/** A chip clicked: a single choice takes it (or lets it go), a multiple choice toggles it. */
export function toggleChoice(property: PropertyDefinition, field: FieldValue, value: string): FieldValue {
  const checked = field.chosen.includes(value);
  if (propertyType(property.type) === "SINGLE_CHOICE") return { ...field, chosen: checked ? [] : [value] };
  return { ...field, chosen: checked ? field.chosen.filter((entry) => entry !== value) : [...field.chosen, value] };
}

export const fieldName = (property: PropertyDefinition) => `prop_${property.id}`;

/** The form fields of one property, as the store's record encoder reads them. */
export function fieldFormEntries(property: PropertyDefinition, field: FieldValue, primary: string): Record<string, string | string[]> {
  const name = fieldName(property);
  const type = propertyType(property.type);
  if (type === "SWITCH") return { [name]: field.on ? "on" : "" };
  if (type === "RATING") return { [name]: field.rating > 0 ? String(field.rating) : "" };
  if (type === "IMAGE") return { [name]: field.images.join("\n") };
  if (type === "SINGLE_CHOICE" || type === "MULTIPLE_CHOICE") {
    // Checked chips go in option order, whatever order they were clicked in.
    const ordered = choiceChips(property, primary)
      .map((chip) => chip.value)
      .filter((value) => field.chosen.includes(value));
    return { [name]: type === "SINGLE_CHOICE" ? ordered[0] ?? "" : ordered, [`${name}_custom`]: field.text };
  }
  return { [name]: field.text };
}

const pad = (value: number) => String(value).padStart(2, "0");

/** Local date and time as the pickers and the store read it: YYYY-MM-DDTHH:mm. */
export function localDateTimeText(time: number): string {
  const date = new Date(time);
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

export interface RecordTimes {
  start: string;
  end: string;
  hasEnd: boolean;
}

export const DEFAULT_RECORD_MINUTES = 45;

/**
 * Where the form's times start: a stored record's own (its end switch on only for a real span),
 * else the asked-for day at the current clock time, or now, lasting 45 minutes.
 */
export function initialRecordTimes(record: EventRecord | null, day: string | null, now: number): RecordTimes {
  if (record) {
    const start = timestamp(record.start_timestamp);
    const endValue = record.end_timestamp === null || record.end_timestamp === undefined ? start : timestamp(record.end_timestamp);
    const end = endValue > 0 ? endValue : start;
    return { start: localDateTimeText(start), end: localDateTimeText(end), hasEnd: end > start };
  }
  let start = now;
  const match = day ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(day) : null;
  if (match) {
    const clock = new Date(now);
    start = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), clock.getHours(), clock.getMinutes()).getTime();
  }
  return { start: localDateTimeText(start), end: localDateTimeText(start + DEFAULT_RECORD_MINUTES * 60_000), hasEnd: true };
}

/** The end moved by the quick buttons, by whole minutes from what is shown. */
export function shiftDateTimeText(text: string, minutes: number): string {
  const time = timestamp(text);
  return Number.isFinite(time) && time > 0 ? localDateTimeText(time + minutes * 60_000) : text;
}
