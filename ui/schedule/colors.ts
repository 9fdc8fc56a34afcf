/** Primary colour of the default theme; the live theme passes its own. */
export const DEFAULT_PRIMARY_COLOR = "#3376f3";

const ARGB = /^#[0-9a-f]{2}([0-9a-f]{6})$/i;
const RGB = /^#[0-9a-f]{6}$/i;
/** Channels above this are too close to white to read on the light surface. */
const NEAR_WHITE_CHANNEL = 242;

function isNearWhite(rgb: string): boolean {
  return [1, 3, 5].every((at) => parseInt(rgb.slice(at, at + 2), 16) > NEAR_WHITE_CHANNEL);
}

/**
 * A stored colour made paintable: #AARRGGBB drops its alpha, #RRGGBB stays, and anything
 * unreadable, or too pale to see, gives the theme's primary colour.
 */
export function displayColor(value: unknown, primary: string = DEFAULT_PRIMARY_COLOR): string {
  if (typeof value !== "string") return primary;
  const text = value.trim();
  const argb = ARGB.exec(text);
  const rgb = argb ? `#${argb[1]}` : RGB.test(text) ? text : "";
  // The pale check applies after the alpha is dropped too: #FFF5F6F7 is as unreadable as #F5F6F7.
  return rgb === "" || isNearWhite(rgb) ? primary : rgb;
}
