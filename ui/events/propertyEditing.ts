import type { PropertyDefinition } from "../model/properties";
import { isPlainObject, parseJson } from "../model/json";
import { upperText } from "../model/status";
import { PRESET_COLORS, recordPropertyOptions, type StoredOption } from "./propertyOptions";
import { allowsDisplayCondition, isChoiceType, isRequiredProperty, propertyType } from "./propertyTypes";

// The event editor's property list and the property editor's draft: what a property looks like
// while edited, and the stored definition rebuilt from it on confirm.

export interface DisplayCondition {
  propertyId: string;
  expectedValue: string;
}

/** A stored condition (JSON text or object, camel or snake keys), or null when there is none. */
export function parseDisplayCondition(raw: unknown): DisplayCondition | null {
  const value = typeof raw === "string" ? parseJson<unknown>(raw, null) : raw;
  if (!isPlainObject(value)) return null;
  const record = value as Record<string, unknown>;
  const propertyId = record.propertyId ?? record.property_id;
  const expected = record.expectedValue ?? record.expected_value;
  if (typeof propertyId !== "string" || propertyId === "") return null;
  return { propertyId, expectedValue: typeof expected === "string" ? expected : expected === undefined || expected === null ? "" : String(expected) };
}

export interface EditorOption {
  id: string;
  label: string;
  color: string;
}

export interface PropertyDraft {
  id: string;
  type: string;
  name: string;
  description: string;
  unit: string;
  defaultValue: string;
  required: boolean;
  conditionOn: boolean;
  conditionPropertyId: string;
  conditionValue: string;
  options: EditorOption[];
}

function textOf(option: StoredOption, key: string): string {
  if (typeof option === "string") return key === "label" ? option : "";
  const value = option[key];
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
}

/** The options as the property editor lists them: every one with an id, a label and a colour. */
export function editorOptions(property: PropertyDefinition): EditorOption[] {
  return recordPropertyOptions(property).map((option, index) => ({
    id: textOf(option, "id") || `${property.id}_option_${index}`,
    label: textOf(option, "label") || textOf(option, "name") || textOf(option, "value") || `选项 ${index + 1}`,
    color: textOf(option, "color") || PRESET_COLORS[index % PRESET_COLORS.length],
  }));
}

export function newPropertyDraft(type: string, now: number): PropertyDraft {
  return {
    id: `prop_${now}`,
    type: upperText(type),
    name: "",
    description: "",
    unit: "",
    defaultValue: "",
    required: false,
    conditionOn: false,
    conditionPropertyId: "",
    conditionValue: "",
    options: [],
  };
}

export function draftOf(property: PropertyDefinition): PropertyDraft {
  const condition = parseDisplayCondition(property.displayCondition);
  return {
    id: property.id,
    type: propertyType(property.type),
    name: typeof property.name === "string" ? property.name : "",
    description: typeof property.description === "string" ? property.description : "",
    unit: typeof property.unit === "string" ? property.unit : "",
    defaultValue: typeof property.defaultValue === "string" ? property.defaultValue : "",
    required: isRequiredProperty(property),
    conditionOn: condition !== null,
    conditionPropertyId: condition?.propertyId ?? "",
    conditionValue: condition?.expectedValue ?? "",
    options: editorOptions(property),
  };
}

/** Whether the confirm button may be pressed. */
export function canConfirmDraft(draft: PropertyDraft): boolean {
  if (draft.name.trim() === "") return false;
  return !isChoiceType(draft.type) || draft.options.some((option) => option.label.trim() !== "");
}

/** The stored definition of a confirmed draft; `others` are the event's other properties. */
export function buildProperty(draft: PropertyDraft, others: readonly PropertyDefinition[], base?: PropertyDefinition): PropertyDefinition {
  const type = upperText(draft.type);
  const conditional = allowsDisplayCondition(type) && draft.conditionOn && draft.conditionPropertyId !== "";
  const target = conditional ? others.find((property) => property.id === draft.conditionPropertyId) : undefined;
  const expected = draft.conditionValue.trim();
  const choice = isChoiceType(type);
  const options = choice
    ? draft.options
        .filter((option) => option.label.trim() !== "")
        .map((option) => ({ id: option.id, label: option.label.trim(), name: option.label.trim(), value: option.id, color: option.color }))
    : [];
  return {
    ...base,
    id: draft.id,
    name: draft.name.trim(),
    type,
    description: draft.description.trim(),
    unit: type === "NUMBER" ? draft.unit.trim() : "",
    defaultValue: type === "IMAGE" ? "" : draft.defaultValue,
    required: draft.required,
    isRequired: draft.required,
    displayCondition: conditional && expected !== "" ? JSON.stringify({ propertyId: draft.conditionPropertyId, expectedValue: expected }) : "",
    level: conditional ? (typeof target?.level === "number" ? target.level : 0) + 1 : 0,
    options,
    optionsData: choice ? JSON.stringify(options.map((option) => ({ id: option.id, name: option.name, color: option.color }))) : "",
  };
}

/** A confirmed property joins the list: appended when new, in its old place when edited. */
export function replaceProperty(list: readonly PropertyDefinition[], property: PropertyDefinition): PropertyDefinition[] {
  const at = list.findIndex((entry) => entry.id === property.id);
  if (at < 0) return [...list, property];
  return list.map((entry, index) => (index === at ? property : entry));
}

export function moveProperty(list: readonly PropertyDefinition[], index: number, delta: -1 | 1): PropertyDefinition[] {
  const target = index + delta;
  if (index < 0 || index >= list.length || target < 0 || target >= list.length) return [...list];
  const next = [...list];
  [next[index], next[target]] = [next[target], next[index]];
  return next;
}

/** Positions written before saving, so every client shows the list in the order it was left. */
export function withSortOrder(list: readonly PropertyDefinition[]): PropertyDefinition[] {
  return list.map((property, index) => ({ ...property, sortOrder: index }));
}

/**
 * The list as the event editor first shows it: every option object named and coloured, so what
 * the editor saves back is readable by every client.
 */
export function normalizeEditorProperties(list: readonly PropertyDefinition[], primary: string): PropertyDefinition[] {
  return list.map((property) => {
    if (!Array.isArray(property.options) || property.options.length === 0) return property;
    const options = property.options.map((option) => {
      if (!isPlainObject(option)) return option;
      const entry = option as Record<string, unknown>;
      const label = [entry.label, entry.name, entry.value].find((value) => typeof value === "string" && value !== "") ?? "选项";
      const color = typeof entry.color === "string" && entry.color !== "" ? entry.color : primary;
      return { ...entry, label, color };
    });
    return { ...property, options };
  });
}

/** The colour a new or edited option starts with: its own, else the first no sibling uses. */
export function initialOptionColor(own: string | null | undefined, siblings: readonly EditorOption[]): string {
  if (own) return own;
  const used = new Set(siblings.map((option) => option.color.toUpperCase()));
  return PRESET_COLORS.find((color) => !used.has(color.toUpperCase())) ?? PRESET_COLORS[0];
}

const ICON_SET_KEY = /^[a-z0-9-]+:[a-z0-9-]+$/i;

/** The icon key the editor starts with; a bare stored emoji is given its prefix. */
export function editorIconKey(icon: unknown): string {
  const text = typeof icon === "string" ? icon.trim() : "";
  if (text === "") return "emoji:📝";
  if (text.startsWith("emoji:") || ICON_SET_KEY.test(text)) return text;
  return `emoji:${text}`;
}
