// Icon keys as records store them: "emoji:" and an emoji, or an icon-set key such as
// "mdi:target"; anything else is shown as plain text.

export const EMOJI_PREFIX = "emoji:";
export const PLAN_ICON_KEY = "mdi:bullseye";
export const FALLBACK_EVENT_ICON = "📌";

export function isEmojiIconKey(key: unknown): key is string {
  return typeof key === "string" && key.startsWith(EMOJI_PREFIX);
}

export function emojiIconValue(key: string): string {
  return isEmojiIconKey(key) ? key.slice(EMOJI_PREFIX.length) : key;
}

/** A set icon: any other key with a colon in it ("mdi:target"). */
export function isIconifyIconKey(key: unknown): key is string {
  return typeof key === "string" && !key.startsWith(EMOJI_PREFIX) && key.includes(":");
}

/** The key as text to show: the emoji without its prefix, anything else unchanged. */
export function iconDisplayValue(key: string): string {
  return emojiIconValue(key);
}

/** Splits "mdi:target" into its set and name; null for keys that name no set icon. */
export function parseIconSetKey(key: unknown): { set: string; name: string } | null {
  if (!isIconifyIconKey(key)) return null;
  const colon = key.indexOf(":");
  return { set: key.slice(0, colon), name: key.slice(colon + 1) };
}
