import { describe, expect, it } from "vitest";
import { timestamp } from "./time";

describe("timestamp", () => {
  it.each<[unknown, number]>([
    [undefined, 0],
    [null, 0],
    ["", 0],
    [1_700_000_000, 1_700_000_000_000],
    [1_700_000_000_000, 1_700_000_000_000],
    ["1700000000", 1_700_000_000_000],
    ["2024-01-02T03:04:05Z", Date.UTC(2024, 0, 2, 3, 4, 5)],
    ["not a date", 0],
    // Free text and impossible days name no time, though the engine's parser would accept them.
    ["Task 12", 0],
    ["hello 2025", 0],
    ["2025-02-30T00:00:00Z", 0],
    ["2025-03-01T08:00:00+08:00", Date.UTC(2025, 2, 1)],
    ["2025-03-01 08:00:00.250-0130", Date.UTC(2025, 2, 1, 9, 30, 0, 250)],
    [Number.NaN, 0],
    [{}, 0],
  ])("%j reads as %d", (input, expected) => {
    expect(timestamp(input)).toBe(expected);
  });
});

describe("local readings of texts without a zone", () => {
  it("reads a bare date and a zoneless date-time as local time", () => {
    expect(timestamp("2025-03-01")).toBe(new Date(2025, 2, 1).getTime());
    expect(timestamp("2025-03-01T08:15")).toBe(new Date(2025, 2, 1, 8, 15).getTime());
  });
});
