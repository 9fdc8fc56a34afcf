import type { PropertyDefinition } from "../model/properties";
import { isPlainObject, parseJson } from "../model/json";

// Choice options as stored by every client that ever wrote them: a JSON text in `optionsData`,
// objects in `options`, or plain texts. Record values name an option by any of its keys, so
// reading tolerates all of them and a value naming no option is shown as the user typed it.

export interface PropertyOption {
  id?: string;
  label?: string;
  name?: string;
  value?: string;
  color?: string;
  [field: string]: unknown;
}

export type StoredOption = PropertyOption | string;

export const PRESET_COLORS: readonly string[] = [
  "#FF6D00", "#FFD600", "#00C853", "#2962FF", "#6200EA", "#AA00FF", "#C51162", "#EF5350", "#E57373",
  "#FF5252", "#D32F2F", "#FF9800", "#FFA726", "#FFB74D", "#FFA000", "#FFC107", "#FFD54F", "#FFEB3B",
  "#FBC02D", "#4CAF50", "#66BB6A", "#81C784", "#00E676", "#26A69A", "#4DB6AC", "#009688", "#26C6DA",
  "#4DD0E1", "#00BCD4", "#2196F3", "#42A5F5", "#64B5F6", "#1976D2", "#3F51B5", "#5C6BC0", "#9C27B0",
  "#7E57C2", "#9575CD", "#BA68C8", "#AB47BC", "#673AB7", "#E91E63", "#F06292", "#F48FB1", "#EC407A",
  "#9E9E9E", "#757575", "#607D8B", "#455A64",
];

/** Chip colours of options stored without one. */
export const CHOICE_FALLBACK_COLORS: readonly string[] = PRESET_COLORS.slice(0, 7);

export const OTHER_OPTION_LABEL = "其他";
const OTHER_LABELS = new Set(["其他", "其它"]);

/** The property's options: `optionsData` when it holds any, else `options` (texts become options). */
export function propertyOptions(property: PropertyDefinition | null | undefined): StoredOption[] {
  if (!property) return [];
  const data = typeof property.optionsData === "string" ? parseJson<unknown>(property.optionsData, null) : null;
  if (Array.isArray(data) && data.length > 0) return data.filter((entry) => typeof entry === "string" || isPlainObject(entry)) as StoredOption[];
  const options = Array.isArray(property.options) ? property.options : [];
  const result: StoredOption[] = [];
  options.forEach((entry, index) => {
    if (typeof entry === "string") result.push({ id: `${property.id}_${index}`, name: entry });
    else if (isPlainObject(entry)) result.push(entry as PropertyOption);
  });
  return result;
}

/** The record form reads options by the same rule. */
export const recordPropertyOptions = propertyOptions;

const LABEL_KEYS = ["label", "name", "title", "text", "displayName", "optionName", "value"] as const;
const MATCH_KEYS = ["id", "value", "key", "code", "optionId", "optionCode", "label", "name", "title", "text", "displayName", "optionName"] as const;

function textField(option: PropertyOption, key: string): string | null {
  const value = option[key];
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return null;
}

export function optionLabel(option: StoredOption | null | undefined): string {
  if (typeof option === "string") return option;
  if (!option) return "";
  for (const key of LABEL_KEYS) {
    const value = textField(option, key);
    if (value !== null) return value;
  }
  return "";
}

export function optionMatchKeys(option: StoredOption | null | undefined): string[] {
  if (typeof option === "string") return option.trim() === "" ? [] : [option.trim()];
  if (!option) return [];
  const keys: string[] = [];
  for (const key of MATCH_KEYS) {
    const value = textField(option, key)?.trim();
    if (value) keys.push(value);
  }
  return keys;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const LONG_HEX_ID = /^[0-9a-f-]{20,}$/i;

/** Texts that are ids rather than words: an option deleted since the record was written. */
export function looksLikeOptionId(text: string): boolean {
  return UUID.test(text) || (LONG_HEX_ID.test(text) && text.includes("-"));
}

export function fallbackOtherOptionLabel(options: readonly StoredOption[]): string {
  for (const option of options) {
    const label = optionLabel(option).trim();
    if (OTHER_LABELS.has(label)) return label;
  }
  return OTHER_OPTION_LABEL;
}

export function resolvePropertyOptionLabel(options: readonly StoredOption[], raw: unknown): string {
  const value = typeof raw === "string" ? raw.trim() : raw === null || raw === undefined ? "" : String(raw).trim();
  if (value === "") return "";
  const match = options.find((option) => optionMatchKeys(option).includes(value));
  if (match !== undefined) return optionLabel(match);
  return looksLikeOptionId(value) ? fallbackOtherOptionLabel(options) : value;
}

function channelsOf(color: string): [number, number, number] | null {
  const match = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim());
  if (!match) return null;
  const hex = match[1].length === 3 ? [...match[1]].map((digit) => digit + digit).join("") : match[1];
  return [0, 2, 4].map((at) => parseInt(hex.slice(at, at + 2), 16)) as [number, number, number];
}

function luminance(rgb: readonly number[]): number {
  const [r, g, b] = rgb.map((channel) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The contrast ratio of two sRGB colours, from 1 (same) to 21 (black on white). */
export function contrastRatio(a: readonly number[], b: readonly number[]): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

const INK = [24, 31, 45] as const;
const MIN_CHIP_CONTRAST = 3.4;

/**
 * The text colour of a chip tinted with the option's colour: the colour itself, darkened towards
 * ink only as far as it takes to read on its own pale tint.
 */
export function readableChoiceColor(color: string): string {
  const rgb = channelsOf(color);
  if (!rgb) return `color-mix(in srgb, ${color} 62%, var(--vm-text-primary))`;
  const tint = rgb.map((channel) => Math.round(channel * 0.18 + 255 * 0.82));
  for (let step = 0; step <= 10; step += 1) {
    const k = step * 0.08;
    const mixed = rgb.map((channel, at) => Math.round(channel * (1 - k) + INK[at] * k));
    if (contrastRatio(mixed, tint) >= MIN_CHIP_CONTRAST) return `rgb(${mixed.join(" ")})`;
  }
  return `rgb(${INK.join(" ")})`;
}

/** The pale chip background of an option colour. */
export function choiceTint(color: string): string {
  const rgb = channelsOf(color);
  if (!rgb) return `color-mix(in srgb, ${color} 18%, transparent)`;
  return `rgb(${rgb.map((channel) => Math.round(channel * 0.18 + 255 * 0.82)).join(" ")})`;
}
