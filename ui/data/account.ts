// The signed-in account as the service hands it out. The user object comes from several service
// versions and spells its fields differently, so every field is read through its fallbacks.

export interface UserProfile {
  id?: string | number;
  user_id?: string | number;
  userId?: string | number;
  userid?: string | number;
  uid?: string | number;
  email?: string;
  nickname?: string;
  name?: string;
  username?: string;
  avatar?: string;
  avatar_url?: string;
  avatarUrl?: string;
  profile_image_url?: string;
  profileImageUrl?: string;
  photo_url?: string;
  photoUrl?: string;
  [field: string]: unknown;
}

export interface AuthAccount {
  /** The bearer token. */
  token: string;
  user: UserProfile;
}

const IDENTITY_FIELDS = ["id", "user_id", "userId", "userid"] as const;
const AVATAR_FIELDS = [
  "avatar",
  "avatar_url",
  "avatarUrl",
  "profile_image_url",
  "profileImageUrl",
  "photo_url",
  "photoUrl",
] as const;

/** Trimmed text of a string or number field; "" for anything else. */
function fieldText(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

function firstText(user: UserProfile | null | undefined, fields: readonly string[]): string {
  if (!user || typeof user !== "object") return "";
  for (const field of fields) {
    const text = fieldText(user[field]);
    if (text !== "") return text;
  }
  return "";
}

/** The user's identity under any of its spellings, trimmed; "" when there is none. */
export function userIdentity(user: UserProfile | null | undefined): string {
  return firstText(user, IDENTITY_FIELDS);
}

/** The first avatar address the user object carries, as stored; "" when there is none. */
export function userAvatarValue(user: UserProfile | null | undefined): string {
  return firstText(user, AVATAR_FIELDS);
}

/**
 * The id that names the user's snapshot, outbox and sync cursors: the identity, else the uid,
 * else the e-mail address (case does not make another user), else "anonymous".
 */
export function userStorageId(user: UserProfile | null | undefined): string {
  const identity = userIdentity(user);
  if (identity !== "") return identity;
  const uid = firstText(user, ["uid"]);
  if (uid !== "") return `uid:${uid}`;
  const email = firstText(user, ["email"]).toLowerCase();
  if (email !== "") return `email:${email}`;
  return "anonymous";
}
