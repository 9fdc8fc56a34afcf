import { afterAll, beforeAll } from "vitest";

/**
 * Runs the tests of the calling file in the given IANA time zone and restores the previous one
 * afterwards. Node reads `TZ` again whenever it changes, so local-time dates follow at once.
 */
export function useTimeZone(zone: string): void {
  let previous: string | undefined;
  beforeAll(() => {
    previous = process.env.TZ;
    process.env.TZ = zone;
  });
  afterAll(() => {
    if (previous === undefined) delete process.env.TZ;
    else process.env.TZ = previous;
  });
}
