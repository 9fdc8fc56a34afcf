import { loadUiPrefs } from "../data/uiPrefs";
import type { KeyValueStorage } from "../data/webStorage";
import { colorWithAlpha, mix } from "./colorMix";

// Design tokens every theme starts from, the live set that screens and the component kit read,
// and the announcement sent whenever the appearance changes. A theme is one primary colour; every
// other shade is mixed from it, so choosing a theme recolours buttons, selections and charts alike.

export const WINDOW_BACKGROUND_CHANGE_EVENT = "velmora:window-background-change";

export const FONT_STACK =
  '-apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei UI", "Microsoft YaHei", "Noto Sans CJK SC", "Noto Sans SC", Arial, sans-serif';

export const baseTokens = {
  primary: "#3376f3",
  primaryDark: "#2964cf",
  primaryDarker: "#2253ab",
  primaryLight: "#5c91f5",
  primarySoft: "#e9f0fe",
  primaryTint: "#d6e2fd",
  background: "#f2f2f2",
  surface: "#ffffff",
  surfaceSubtle: "#f2f2f2",
  surfaceHover: "#f2f2f2",
  textDefault: "#2a2a2a",
  textPrimary: "#1a1a1a",
  textSecondary: "#666666",
  textTertiary: "#999999",
  textDisabled: "#aaaaaa",
  textInverse: "#ffffff",
  border: "#dedede",
  borderSubtle: "#eeeeee",
  borderInput: "#d2d2d2",
  borderFocus: "#3376f3",
  outlineVariant: "#0000000f",
  success: "#4c9a6a",
  warning: "#d99a2b",
  error: "#ff5252",
  info: "#5b87c7",
  radius: 12,
  fontFamily: FONT_STACK,
} as const;

export type ThemeTokens = { -readonly [K in keyof typeof baseTokens]: (typeof baseTokens)[K] extends number ? number : string };

let live: ThemeTokens = { ...baseTokens };

/** The tokens in force now; charts and cards read colours from here. */
export function liveTokens(): Readonly<ThemeTokens> {
  return live;
}

/** Replaces the live tokens (theme application) and returns the new set. */
export function setLiveTokens(tokens: ThemeTokens): Readonly<ThemeTokens> {
  live = { ...tokens };
  return live;
}

function cssName(token: string): string {
  return `--vm-${token.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`;
}

export interface ThemeColor {
  id: string;
  label: string;
  primary: string;
}

export const DEFAULT_THEME_ID = "DEFAULT";

export const APP_THEME_COLORS: readonly ThemeColor[] = [
  { id: "DEFAULT", label: "默认", primary: "#3376f3" },
  { id: "EMERALD_GREEN", label: "翠绿", primary: "#00c853" },
  { id: "INDIGO", label: "靛蓝", primary: "#3f51b5" },
  { id: "TEAL", label: "青绿", primary: "#009688" },
  { id: "CAMELLIA", label: "茶花红", primary: "#e57373" },
  { id: "APRICOT", label: "杏黄", primary: "#ff9800" },
  { id: "GLAZE_BLUE", label: "釉蓝", primary: "#2196f3" },
  { id: "ALBIZIA", label: "合欢", primary: "#f48fb1" },
  { id: "BAMBOO", label: "竹绿", primary: "#81c784" },
  { id: "STAR_BLUE", label: "星蓝", primary: "#5c6bc0" },
  { id: "CORAL", label: "珊瑚橙", primary: "#ff7043" },
  { id: "VIOLET", label: "紫罗兰", primary: "#9c27b0" },
  { id: "MINT", label: "薄荷绿", primary: "#4db6ac" },
  { id: "ROSE_GOLD", label: "玫瑰金", primary: "#e91e63" },
  { id: "AMBER", label: "琥珀", primary: "#ffc107" },
  { id: "OCEAN", label: "深海蓝", primary: "#0277bd" },
  { id: "GRAPHITE", label: "石墨灰", primary: "#607d8b" },
  { id: "SAKURA", label: "樱花粉", primary: "#ffb7c5" },
  { id: "EMERALD", label: "翡翠绿", primary: "#00897b" },
  { id: "SUNSET", label: "落日红", primary: "#ff5722" },
  { id: "LAVENDER", label: "薰衣草", primary: "#7e57c2" },
];

/** The theme of a stored id; anything not in the table is the default theme. */
export function themeColorOf(id: unknown): ThemeColor {
  return APP_THEME_COLORS.find((theme) => theme.id === id) ?? APP_THEME_COLORS[0];
}

export interface WindowBackgroundOption {
  id: string;
  label: string;
  description: string;
  /** The built-in picture; none for the plain background and the user's own picture. */
  picture: string | null;
}

export const PLAIN_BACKGROUND_ID = "gradient";
export const CUSTOM_BACKGROUND_ID = "custom";

export const WINDOW_BACKGROUND_OPTIONS: readonly WindowBackgroundOption[] = [
  { id: "gradient", label: "纯色背景", description: "当前主题纯色", picture: null },
  { id: "seacoast", label: "海岸暮光", description: "暖色海岸风景", picture: "/backgrounds/seacoast.webp" },
  { id: "snowy-mountains", label: "雪岭云岚", description: "清透雪山云海", picture: "/backgrounds/snowy-mountains.webp" },
  { id: "sunset-mountains", label: "霞光山野", description: "暖霞森林山景", picture: "/backgrounds/sunset-mountains.webp" },
  { id: "custom", label: "自定义图片", description: "使用本地图片", picture: null },
];

/** A stored background id, or the plain background for anything unknown. */
export function windowBackgroundId(value: unknown): string {
  return WINDOW_BACKGROUND_OPTIONS.some((option) => option.id === value) ? (value as string) : PLAIN_BACKGROUND_ID;
}

export const DEFAULT_VEIL_STRENGTH = 0.32;
export const MAX_VEIL_STRENGTH = 0.6;

/** The stored veil strength, kept within 0 to 0.6; anything unreadable is the default. */
export function veilStrength(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_VEIL_STRENGTH;
  return Math.min(MAX_VEIL_STRENGTH, Math.max(0, value));
}

// Only a picture the app itself encoded is put into the style sheet: anything else in the
// stored preferences could break out of the url() and inject style rules.
const STORED_PICTURE = /^data:image\/(jpeg|png|webp);base64,[A-Za-z0-9+/]+=*$/;

export function isStoredPicture(value: unknown): value is string {
  return typeof value === "string" && STORED_PICTURE.test(value);
}

const WHITE = "#ffffff";
const BLACK = "#000000";

/** The live tokens of a theme: the base tokens with the primary family and backgrounds mixed from P. */
export function themeTokensFor(themeId: unknown): ThemeTokens {
  const theme = themeColorOf(themeId);
  const p = theme.primary;
  const background = theme.id === DEFAULT_THEME_ID ? "#fafafa" : mix(p, "#f0f0f0", 0.05);
  return {
    ...baseTokens,
    primary: p,
    primaryDark: mix(p, BLACK, 0.84),
    primaryDarker: mix(p, BLACK, 0.7),
    primaryLight: mix(p, WHITE, 0.78),
    primarySoft: mix(p, WHITE, 0.11),
    primaryTint: mix(p, WHITE, 0.18),
    background,
    surfaceSubtle: background,
    surfaceHover: mix(p, WHITE, 0.045),
    borderFocus: p,
  };
}

export const SHADOWS = [
  "0 2px 8px rgba(0, 0, 0, 0.06)",
  "0 10px 28px rgba(0, 0, 0, 0.08)",
  "0 18px 48px rgba(0, 0, 0, 0.12)",
  "0 24px 72px rgba(0, 0, 0, 0.18)",
] as const;

function tokenProperties(tokens: Readonly<ThemeTokens>): Record<string, string> {
  return Object.fromEntries(
    Object.entries(tokens).map(([token, value]) => [cssName(token), typeof value === "number" ? `${value}px` : value]),
  );
}

/** Every style property a theme publishes on the document, by property name. */
export function themeProperties(tokens: Readonly<ThemeTokens>): Record<string, string> {
  const p = tokens.primary;
  return {
    ...tokenProperties(tokens),
    "--vm-palette-50": tokens.primarySoft,
    "--vm-palette-100": tokens.primaryTint,
    "--vm-palette-200": mix(p, WHITE, 0.3),
    "--vm-palette-300": mix(p, WHITE, 0.5),
    "--vm-palette-400": tokens.primaryLight,
    "--vm-palette-500": p,
    "--vm-palette-600": tokens.primaryDark,
    "--vm-palette-700": tokens.primaryDarker,
    "--vm-surface-raised": tokens.surface,
    "--vm-divider": tokens.outlineVariant,
    "--vm-overlay": "rgba(0, 0, 0, 0.32)",
    "--vm-glass-panel": colorWithAlpha(tokens.background, 0.7),
    "--vm-glass-card": colorWithAlpha(tokens.surface, 0.7),
    "--vm-glass-region": colorWithAlpha(tokens.surface, 0.45),
    "--vm-glass-raised": colorWithAlpha(tokens.background, 0.85),
    "--vm-card-bg": tokens.surface,
    "--vm-card-glass-bg": colorWithAlpha(tokens.surface, 0.3),
    "--vm-card-glass-border": `1px solid ${colorWithAlpha(tokens.surface, 0.45)}`,
    "--vm-report-primary": p,
    "--vm-report-purple": "#7469cc",
    "--vm-report-orange": p,
    "--vm-report-pink": "#ce668a",
    "--vm-report-text": tokens.textPrimary,
    "--vm-report-text-secondary": tokens.textSecondary,
    "--vm-report-border": tokens.borderSubtle,
    "--vm-report-track-border": colorWithAlpha(tokens.borderSubtle, 0.72),
    "--vm-report-grid-border": colorWithAlpha(tokens.borderSubtle, 0.58),
    "--vm-report-card-bg": tokens.surface,
    "--vm-report-card-elevated": tokens.surfaceSubtle,
    "--vm-shadow-sm": SHADOWS[0],
    "--vm-shadow-md": SHADOWS[1],
    "--vm-shadow-lg": SHADOWS[2],
    "--vm-shadow-xl": SHADOWS[3],
  };
}

export interface WindowBackgroundChoice {
  id: string;
  veil: number;
  customPicture?: string;
}

/**
 * What a window background adds to the theme's properties. Over a picture the surfaces turn
 * translucent so that it shows through; the veil, in the theme's background colour, keeps text
 * readable over any picture.
 */
export function backgroundProperties(tokens: Readonly<ThemeTokens>, choice: WindowBackgroundChoice): Record<string, string> {
  const id = windowBackgroundId(choice.id);
  const veil = veilStrength(choice.veil);
  const picture =
    id === CUSTOM_BACKGROUND_ID && isStoredPicture(choice.customPicture) ? `url("${choice.customPicture}")` : "none";
  const common = {
    "--vm-window-veil-strength": String(veil),
    "--vm-window-veil": colorWithAlpha(tokens.background, veil),
    "--vm-window-picture": picture,
  };
  if (id === PLAIN_BACKGROUND_ID) return common;
  const surface = (alpha: number) => colorWithAlpha(tokens.surface, alpha);
  const subtle = (alpha: number) => colorWithAlpha(tokens.surfaceSubtle, alpha);
  return {
    ...common,
    "--vm-surface": surface(0.88),
    "--vm-surface-subtle": subtle(0.72),
    "--vm-surface-hover": surface(0.56),
    "--vm-surface-raised": surface(0.92),
    "--vm-glass-panel": subtle(0.82),
    "--vm-glass-card": surface(0.76),
    "--vm-glass-region": surface(0.58),
    "--vm-glass-raised": surface(0.92),
    "--vm-card-bg": surface(0.88),
    "--vm-card-glass-bg": surface(0.7),
    "--vm-report-card-bg": surface(0.88),
    "--vm-report-card-elevated": subtle(0.78),
  };
}

function setProperties(doc: Document, properties: Record<string, string>): void {
  const style = doc.documentElement.style;
  for (const [name, value] of Object.entries(properties)) style.setProperty(name, value);
}

/** Makes the theme the live one: tokens, the published palette and the document's theme mark. */
export function applyRuntimeTokenTheme(themeId: unknown, doc: Document = document): Readonly<ThemeTokens> {
  const theme = themeColorOf(themeId);
  const tokens = setLiveTokens(themeTokensFor(theme.id));
  setProperties(doc, themeProperties(tokens));
  doc.documentElement.dataset.theme = theme.id;
  return tokens;
}

/**
 * Applies the saved theme and window background to the document. Called when either window
 * starts and after every change of the appearance.
 */
export function applyWindowBackground(doc: Document = document, storage?: KeyValueStorage): void {
  const prefs = loadUiPrefs(storage);
  const tokens = applyRuntimeTokenTheme(prefs.themeColor, doc);
  const id = windowBackgroundId(prefs.windowBackground);
  setProperties(
    doc,
    backgroundProperties(tokens, { id, veil: veilStrength(prefs.windowBackgroundDim), customPicture: prefs.windowBackgroundCustom }),
  );
  doc.documentElement.dataset.windowBackground = id;
}
