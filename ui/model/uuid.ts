const PATTERN = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";

/** A random version-4 UUID from the platform's generator, else from `fallbackUuid`. */
export function uuid(): string {
  const platform = globalThis.crypto;
  if (platform && typeof platform.randomUUID === "function") return platform.randomUUID();
  return fallbackUuid();
}

/** The version-4 pattern filled from `random` (each x a hex digit, y one of 8, 9, a, b). */
export function fallbackUuid(random: () => number = Math.random): string {
  return PATTERN.replace(/[xy]/g, (slot) => {
    const digit = Math.floor(random() * 16) & 15;
    return (slot === "x" ? digit : (digit & 3) | 8).toString(16);
  });
}
