import { lunarConvertibleDay, lunarOfAbsoluteDay, lunarTableCovers } from "./lunar";

// Keys are "{month}-{day}" without leading zeros.

export const SOLAR_FESTIVALS: Readonly<Record<string, string>> = {
  "1-1": "元旦",
  "2-14": "情人节",
  "3-8": "妇女节",
  "3-12": "植树节",
  "4-1": "愚人节",
  "5-1": "劳动节",
  "5-4": "青年节",
  "6-1": "儿童节",
  "7-1": "建党节",
  "8-1": "建军节",
  "9-10": "教师节",
  "10-1": "国庆节",
  "12-24": "平安夜",
  "12-25": "圣诞节",
};

export const LUNAR_FESTIVALS: Readonly<Record<string, string>> = {
  "1-1": "春节",
  "1-15": "元宵",
  "2-2": "龙抬头",
  "5-5": "端午",
  "7-7": "七夕",
  "7-15": "中元节",
  "8-15": "中秋",
  "9-9": "重阳",
  "12-8": "腊八",
  "12-23": "小年",
};

export const NEW_YEARS_EVE = "除夕";

/**
 * Festival of a Gregorian date (month 1 to 12), or "". A Gregorian festival wins over a lunar one
 * on the same day; days of a leap month carry no lunar festival. Days the lunar table does not
 * cover carry only their Gregorian festival: the conversion's fixed fallback (lunar 1-1) would
 * otherwise make each of them the eve of a new year.
 */
export function festivalOf(year: number, month: number, day: number): string {
  const solar = SOLAR_FESTIVALS[`${month}-${day}`];
  if (solar !== undefined) return solar;
  const absolute = lunarConvertibleDay(year, month, day);
  if (absolute === null) return "";
  const lunar = lunarOfAbsoluteDay(absolute);
  if (lunar.isLeap) return "";
  // The year's last day is the eve whether the twelfth month has 29 or 30 days.
  if (lunarTableCovers(absolute + 1)) {
    const next = lunarOfAbsoluteDay(absolute + 1);
    if (next.month === 1 && next.day === 1 && !next.isLeap) return NEW_YEARS_EVE;
  }
  return LUNAR_FESTIVALS[`${lunar.month}-${lunar.day}`] ?? "";
}
