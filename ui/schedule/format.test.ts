import { describe, expect, it } from "vitest";
import { formatFullDateTime, minutesLabel } from "./format";

describe("formatFullDateTime", () => {
  it.each<[string, unknown, string]>([
    ["milliseconds", new Date(2024, 1, 29, 7, 5, 59).getTime(), "2024-02-29T07:05"],
    ["seconds", new Date(2023, 11, 31, 23, 59).getTime() / 1000, "2023-12-31T23:59"],
    ["zero", 0, ""],
    ["nothing", null, ""],
    ["garbage", "soon", ""],
  ])("%s", (_label, value, expected) => {
    expect(formatFullDateTime(value)).toBe(expected);
  });
});

describe("minutesLabel", () => {
  it.each<[unknown, string]>([
    [0, "0 分钟"],
    [45, "45 分钟"],
    [60, "1 小时"],
    [125, "2 小时 5 分钟"],
    [59.6, "1 小时"],
    [-5, "0 分钟"],
    [Number.NaN, "0 分钟"],
  ])("%s minutes", (minutes, expected) => {
    expect(minutesLabel(minutes)).toBe(expected);
  });
});
