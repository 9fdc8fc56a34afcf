// The few calls of the lunar-calendar library that the lunar table's test uses as its oracle.
declare module "lunar-javascript" {
  export interface LunarMonth {
    getYear(): number;
    /** Negative for a leap month. */
    getMonth(): number;
    getDayCount(): number;
    getFirstJulianDay(): number;
  }
  export const LunarYear: {
    fromYear(year: number): { getMonthsInYear(): LunarMonth[] };
  };
  export const Solar: {
    fromJulianDay(julianDay: number): { getYear(): number; getMonth(): number; getDay(): number };
  };
}
