import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { SYNC_ARRAY_KEYS } from "../model/entities";
import { DOWNLOADS, UPLOADS } from "./syncContract";

// The service reads its routing from this file; a collection moved on one side only would be
// downloaded or uploaded by a call the other side does not serve it by.
interface ServiceEntry {
  domain: string;
  path: string;
  collections: string[];
}

const service = JSON.parse(
  readFileSync(new URL("../../server/src/sync_contract.json", import.meta.url), "utf8"),
) as { collections: string[]; downloads: ServiceEntry[]; uploads: ServiceEntry[] };

/** The service names its paths from its root; the client's are relative to the base URL. */
function asService(entries: readonly { domain: string; path: string; collections: readonly string[] }[]): ServiceEntry[] {
  return entries.map(({ domain, path, collections }) => ({ domain, path: `/${path}`, collections: [...collections] }));
}

describe("the sync contract is the service's", () => {
  it("has the same collections in the same order", () => {
    expect(service.collections).toEqual([...SYNC_ARRAY_KEYS]);
  });

  it.each([
    ["download", service.downloads, DOWNLOADS],
    ["upload", service.uploads, UPLOADS],
  ] as const)("has the same %s domains, in order, with the same paths and collections", (_, theirs, ours) => {
    expect(asService(ours)).toEqual(theirs);
  });

  it("uploads every collection by exactly one call", () => {
    const calls = SYNC_ARRAY_KEYS.map((key) => UPLOADS.filter((entry) => (entry.collections as readonly string[]).includes(key)).length);
    expect(calls).toEqual(SYNC_ARRAY_KEYS.map(() => 1));
  });
});
