// Design tokens every theme starts from, the live set that screens and the component kit read,
// and the announcement sent whenever the appearance changes. Applying the user's saved colour
// theme and window picture fills the live set in; without one the base tokens hold.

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

/** Publishes the live tokens as style properties of the document ("--vm-primary-soft" ...). */
export function publishTokens(doc: Document = document, tokens: Readonly<ThemeTokens> = live): void {
  const style = doc.documentElement.style;
  for (const [token, value] of Object.entries(tokens)) {
    style.setProperty(cssName(token), typeof value === "number" ? `${value}px` : value);
  }
}

/**
 * Applies the saved appearance to the document. Until colour themes and window pictures arrive
 * this is the default look: the base tokens on the plain background.
 */
export function applyWindowBackground(doc: Document = document): void {
  publishTokens(doc);
  doc.documentElement.dataset.theme = "DEFAULT";
  doc.documentElement.dataset.windowBackground = "gradient";
}
