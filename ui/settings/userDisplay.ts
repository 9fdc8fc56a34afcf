import { userAvatarValue, type UserProfile } from "../data/account";

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/** The letter in the avatar circle: nickname, else e-mail, else "U", first character upper-cased. */
export function userInitial(user: UserProfile | null | undefined): string {
  const source = text(user?.nickname) || text(user?.email) || "U";
  // Array.from keeps a leading emoji or astral character whole.
  return (Array.from(source)[0] ?? "U").toUpperCase();
}

/** The name beside the avatar in the top bar. */
export function userDisplayName(user: UserProfile | null | undefined): string {
  return text(user?.nickname) || text(user?.name) || text(user?.username) || "澜刻用户";
}

// Service data decides the avatar address, so only schemes that can show a picture and nothing
// else are let through: file: would let a record read the user's local files into the page,
// and javascript: or other schemes have no business in an <img>.
const ABSOLUTE_SCHEMES = /^(https?:|blob:)/i;
const DATA_IMAGE = /^data:image\//i;
const ANY_SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/**
 * The avatar picture's address, or "" when there is none. Absolute http(s), blob and data-image
 * addresses are used as they are; a relative one is resolved against the service's base URL.
 */
export function resolveAvatarUrl(user: UserProfile | null | undefined, apiBase: string): string {
  const value = userAvatarValue(user);
  if (value === "") return "";
  if (ABSOLUTE_SCHEMES.test(value) || DATA_IMAGE.test(value)) return value;
  if (ANY_SCHEME.test(value)) return "";
  try {
    return new URL(value.replace(/^\/+/, ""), apiBase).toString();
  } catch {
    return "";
  }
}
