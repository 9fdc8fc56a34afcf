import { dateKey } from "../schedule/dates";

// How the global search reads and shows values: one normal form for keywords and queries, and
// the short date and duration texts that result rows carry.

const WHITE_SPACE = /\s+/g;
// Any white space but a lone blank: a tab, a line break, a full-width space, or two in a row.
const UNEVEN_SPACE = /[^\S ]| \s/;
const DATE_PREFIX = /^\d{4}-\d{2}-\d{2}/;

// Locale-aware lower-casing is some thirty times slower than the plain one and differs from it
// only in the few locales with their own rules for I and J (Turkish, Azeri, Lithuanian), which
// this probe catches; elsewhere the plain one gives the same text.
const CASE_PROBE = "IİÌÍĨJĮ";
const lowerInLocale: (text: string) => string =
  CASE_PROBE.toLocaleLowerCase() === CASE_PROBE.toLowerCase()
    ? (text) => text.toLowerCase()
    : (text) => text.toLocaleLowerCase();

/** Trimmed, lower-cased in the user's locale, every run of white space (full-width too) one blank. */
export function normalizeSearchText(value: string): string {
  const lower = lowerInLocale(value).trim();
  // Most texts are already evenly spaced; testing first spares rewriting every one of them.
  return UNEVEN_SPACE.test(lower) ? lower.replace(WHITE_SPACE, " ") : lower;
}

/** Any stored value as keyword text: numbers and flags spelled out, objects as JSON, nothing as "". */
export function valueText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value.trim();
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  if (typeof value === "boolean") return String(value);
  try {
    return JSON.stringify(value) ?? "";
  } catch {
    return "";
  }
}

/** "YYYY-MM-DD": a text that already starts with a date keeps it, any time value shows its local day. */
export function searchDate(value: unknown): string {
  if (typeof value === "string" && DATE_PREFIX.test(value.trim())) return value.trim().slice(0, 10);
  return dateKey(value);
}

/** "<n>秒" under a minute, "<n>分钟" under an hour, else "<h>小时<m>分钟" or "<h>小时"; "" for no duration. */
export function searchDuration(seconds: unknown): string {
  const value = Number(seconds);
  if (seconds === null || seconds === undefined || seconds === "" || !Number.isFinite(value) || value < 0) return "";
  if (value < 60) return `${Math.round(value)}秒`;
  // Rounding to whole minutes before splitting keeps "1小时60分钟" from ever showing.
  const minutes = Math.round(value / 60);
  if (value < 3600) return `${minutes}分钟`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}小时` : `${hours}小时${rest}分钟`;
}
