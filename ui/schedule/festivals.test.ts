import { describe, expect, it } from "vitest";
import { festivalOf } from "./festivals";

describe("festivalOf", () => {
  it.each<[string, number, number, number, string]>([
    ["lunar new year", 2025, 1, 29, "春节"],
    ["eve on the 29th of the twelfth month", 2025, 1, 28, "除夕"],
    ["eve on the 30th of the twelfth month", 2023, 1, 21, "除夕"],
    ["the 29th of a 30-day twelfth month is no eve", 2023, 1, 20, ""],
    ["元宵", 2025, 2, 12, "元宵"],
    ["腊八", 2025, 1, 7, "腊八"],
    ["小年", 2025, 1, 22, "小年"],
    ["七夕", 2025, 8, 29, "七夕"],
    ["中秋", 2025, 10, 6, "中秋"],
    ["Gregorian festival wins over 中秋", 2020, 10, 1, "国庆节"],
    ["Gregorian festival", 2025, 12, 24, "平安夜"],
    ["first day of a leap month", 2025, 7, 25, ""],
    ["leap eleventh month", 2033, 12, 22, ""],
    ["龙抬头 in the ordinary second month", 2023, 2, 21, "龙抬头"],
    ["the 2nd of the leap second month is not 龙抬头", 2023, 3, 23, ""],
    ["the 5th of the leap fifth month is not 端午", 2009, 6, 27, ""],
    ["an ordinary day", 2025, 3, 3, ""],
  ])("%s", (_name, year, month, day, expected) => {
    expect(festivalOf(year, month, day)).toBe(expected);
  });

  // Outside the table the conversion falls back to lunar 1-1 for the day and the next day alike;
  // such days must not all turn into the eve of a new year.
  it.each<[string, number, number, number, string]>([
    ["last day of the table", 2100, 12, 31, ""],
    ["a day after the table", 2101, 3, 5, ""],
    ["a day before the table", 1899, 7, 9, ""],
    ["the day before lunar 1900 began", 1900, 1, 30, ""],
    ["Gregorian festival after the table", 2101, 1, 1, "元旦"],
    ["Gregorian festival before the table", 1900, 1, 1, "元旦"],
    ["an impossible date", 2025, 2, 30, ""],
  ])("outside the lunar table: %s", (_name, year, month, day, expected) => {
    expect(festivalOf(year, month, day)).toBe(expected);
  });
});
