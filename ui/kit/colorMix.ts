// Colour arithmetic of the theme: every shade of a theme is a mix of its primary colour with
// white, black or grey, so one primary colour recolours the whole window.

type Rgb = [number, number, number];

function channels(hex: string): Rgb {
  const digits = hex.trim().replace(/^#/, "");
  const six = /^[0-9a-f]{3}$/i.test(digits) ? digits.replace(/./g, (digit) => digit + digit) : digits;
  if (!/^[0-9a-f]{6}$/i.test(six)) throw new Error(`not a six-digit hex colour: ${hex}`);
  return [0, 2, 4].map((start) => parseInt(six.slice(start, start + 2), 16)) as Rgb;
}

function hexOf(rgb: Rgb): string {
  return `#${rgb.map((channel) => channel.toString(16).padStart(2, "0")).join("")}`;
}

/** `weight` parts of `a` and (1 − weight) parts of `b`, channel by channel, as lower-case hex. */
export function mix(a: string, b: string, weight: number): string {
  const [first, second] = [channels(a), channels(b)];
  const w = Math.min(1, Math.max(0, weight));
  return hexOf(first.map((channel, index) => Math.round(channel * w + second[index] * (1 - w))) as Rgb);
}

/** "rgba(r, g, b, alpha)" of a hex colour. */
export function colorWithAlpha(hex: string, alpha: number): string {
  const [r, g, b] = channels(hex);
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}
