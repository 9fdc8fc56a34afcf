// How this build names itself to the service: version, channel and platform, sent with every
// request.

export const APP_VERSION_NAME = "1.17.0";
export const APP_CHANNEL = "official";

/** major × 10000 + minor × 100 + patch as decimal text; a missing or non-numeric part is 0. */
export function versionCodeFromName(name: string): string {
  const text = String(name ?? "");
  const first = text.indexOf(".");
  const second = first < 0 ? -1 : text.indexOf(".", first + 1);
  const parts =
    first < 0
      ? [text]
      : second < 0
        ? [text.slice(0, first), text.slice(first + 1)]
        : [text.slice(0, first), text.slice(first + 1, second), text.slice(second + 1)];
  const [major, minor, patch] = [0, 1, 2].map((index) => {
    const part = (parts[index] ?? "").trim();
    return /^\d+$/.test(part) ? BigInt(part) : 0n;
  });
  return (major * 10000n + minor * 100n + patch).toString();
}

/** The platform named to the service by a browser, from its user-agent text. */
export function browserPlatform(userAgent: string): string {
  const agent = String(userAgent ?? "").toLowerCase();
  if (agent.includes("mac")) return "macos";
  if (agent.includes("win")) return "windows";
  if (agent.includes("linux")) return "linux";
  return "web";
}

export const APP_VERSION_CODE = versionCodeFromName(APP_VERSION_NAME);
export const APP_PLATFORM = browserPlatform(typeof navigator === "undefined" ? "" : navigator.userAgent);
