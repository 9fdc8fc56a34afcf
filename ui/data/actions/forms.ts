// The dialogs hand their fields over as the browser's form data, or as a plain object of the
// same names (tests, the tray bridge). Both read the same way here: one text per field, all
// values of a multi-select, and check boxes as "on".

/**
 * Form data, or any object whose fields carry the same names (texts, numbers, flags, or arrays
 * of texts for multi-value fields).
 */
export type FormInput = FormData | object;

function isFormData(form: FormInput): form is FormData {
  return typeof FormData !== "undefined" && form instanceof FormData;
}

function fieldOf(form: object, name: string): unknown {
  return (form as Record<string, unknown>)[name];
}

function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  if (typeof value === "boolean") return value ? "on" : "";
  return "";
}

/** Whether the form carries the field at all (an empty text counts as present). */
export function hasField(form: FormInput, name: string): boolean {
  if (isFormData(form)) return form.has(name);
  const value = fieldOf(form, name);
  return value !== undefined && value !== null;
}

/** The field's text as entered (the first value of a multi-value field); "" when absent. */
export function formText(form: FormInput, name: string): string {
  if (isFormData(form)) return textOf(form.get(name));
  const value = fieldOf(form, name);
  return Array.isArray(value) ? textOf(value[0]) : textOf(value);
}

/** Every value of a multi-value field, in order. */
export function formTexts(form: FormInput, name: string): string[] {
  if (isFormData(form)) return form.getAll(name).map(textOf);
  const value = fieldOf(form, name);
  if (Array.isArray(value)) return value.map(textOf);
  return hasField(form, name) ? [textOf(value)] : [];
}

/** A check box: checked when its value is "on" (or "true", as some callers send). */
export function formFlag(form: FormInput, name: string): boolean {
  const text = formText(form, name).trim().toLowerCase();
  return text === "on" || text === "true";
}

/** The trimmed text, or null when that is empty. */
export function formOptionalText(form: FormInput, name: string): string | null {
  const text = formText(form, name).trim();
  return text === "" ? null : text;
}

/** A positive finite number from the field, else undefined. */
export function formPositiveNumber(form: FormInput, name: string): number | undefined {
  const text = formText(form, name).trim();
  if (text === "") return undefined;
  const value = Number(text);
  return Number.isFinite(value) && value > 0 ? value : undefined;
}

/** A finite number from the field, else null (empty or not a number). */
export function formNumber(form: FormInput, name: string): number | null {
  const text = formText(form, name).trim();
  if (text === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}
