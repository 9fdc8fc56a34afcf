import { describe, expect, it } from "vitest";
import { normalizeSearchText, searchDate, searchDuration, valueText } from "./searchText";

describe("search text", () => {
  it.each([
    ["  Morning   RUN ", "morning run"],
    ["晨跑\u3000\u3000打卡", "晨跑 打卡"],
    ["A\tB\nC", "a b c"],
    ["ÄRGER", "ärger"],
    ["   ", ""],
  ])("normalises %j to %j", (input, expected) => {
    expect(normalizeSearchText(input)).toBe(expected);
  });

  it.each([
    [59, "59秒"],
    [0, "0秒"],
    [60, "1分钟"],
    [89, "1分钟"],
    [90, "2分钟"],
    [3599, "60分钟"],
    [3600, "1小时"],
    [3660, "1小时1分钟"],
    [7199, "2小时"],
    [5400, "1小时30分钟"],
    ["1500", "25分钟"],
    [-5, ""],
    [null, ""],
    ["abc", ""],
  ])("shows %j seconds as %j", (seconds, expected) => {
    expect(searchDuration(seconds)).toBe(expected);
  });

  it.each([
    ["2025-03-04T10:20:00Z", "2025-03-04"],
    ["2025-03-04", "2025-03-04"],
    [new Date(2025, 2, 4, 23, 30).getTime(), "2025-03-04"],
    [0, ""],
    [null, ""],
    ["下周", ""],
  ])("shows the date of %j as %j", (value, expected) => {
    expect(searchDate(value)).toBe(expected);
  });

  it.each([
    [42, "42"],
    [false, "false"],
    [{ a: 1 }, '{"a":1}'],
    [" 备注 ", "备注"],
    [undefined, ""],
    [Number.NaN, ""],
  ])("reads %j as keyword text %j", (value, expected) => {
    expect(valueText(value)).toBe(expected);
  });
});
