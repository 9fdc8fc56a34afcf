import { describe, expect, it } from "vitest";
import type { Todo } from "../model/entities";
import {
  addDate,
  isActiveRepeatSeriesMaster,
  minimumSmartRepeatInterval,
  nextOccurrenceDate,
  normalizedIntervalUnit,
  normalizedRepeatType,
  readSkipLegalHolidays,
  withTodoSchedulePreferences,
} from "./repeat";
import {
  countWorkdaysNumber,
  isWorkday,
  isWorkdayNumber,
  nextWorkdayOrSame,
  RULED_FIRST_DAY,
  RULED_LAST_DAY,
} from "./restDays";
import { dayNumberKey, keyDayNumber } from "./todoDates";

/** Stored fields as any client may have written them, texts for dates included. */
type StoredFields = Record<string, unknown>;

const SKIP = withTodoSchedulePreferences("{}", true);

function todo(fields: StoredFields): Todo {
  return { id: "t1", due_date: "2025-03-01", ...fields } as Todo;
}

/** Successive occurrence dates from `start`, following the rule step by step. */
function chain(subject: Todo, start: string, steps: number): string[] {
  const dates = [start];
  for (let index = 0; index < steps; index += 1) {
    const next = nextOccurrenceDate(subject, dates[index], index);
    if (next === null) break;
    dates.push(next);
  }
  return dates;
}

describe("reading stored repeat settings", () => {
  it.each<[unknown, string]>([
    ["weekly", "WEEKLY"],
    [" Cross_Day_Smart ", "CROSS_DAY_SMART"],
    ["FORTNIGHTLY", "NONE"],
    [null, "NONE"],
    [3, "NONE"],
  ])("repeat type %j reads as %s", (value, expected) => {
    expect(normalizedRepeatType(value)).toBe(expected);
  });

  it.each<[unknown, string]>([
    ["week", "WEEK"],
    ["YEAR", "YEAR"],
    ["HOUR", "DAY"],
    [undefined, "DAY"],
  ])("interval unit %j reads as %s", (value, expected) => {
    expect(normalizedIntervalUnit(value)).toBe(expected);
  });

  it.each<[unknown, boolean]>([
    ['{"todoSchedulePreferences":{"skipLegalHolidays":true}}', true],
    ['{"todoSchedulePreferences": {"skipLegalHolidays": true}}', true],
    ['{"todoSchedulePreferences":{"skipLegalHolidays":"true"}}', false],
    ['{"skipLegalHolidays":true}', false],
    ['{"todoSchedulePreferences":{"skip\\u004cegalHolidays":true}}', true],
    ["{not json", false],
    ["", false],
    [null, false],
  ])("skipLegalHolidays of %j is %s", (text, expected) => {
    expect(readSkipLegalHolidays(text)).toBe(expected);
  });

  it("replaces only the schedule preferences in extra_info", () => {
    const stored = '{"color":"red","todoSchedulePreferences":{"skipLegalHolidays":true,"old":1}}';
    expect(JSON.parse(withTodoSchedulePreferences(stored, false))).toEqual({
      color: "red",
      todoSchedulePreferences: { skipLegalHolidays: false, repeatSemanticsVersion: 2 },
    });
    expect(withTodoSchedulePreferences("[broken", true)).toBe(
      '{"todoSchedulePreferences":{"skipLegalHolidays":true,"repeatSemanticsVersion":2}}',
    );
  });
});

describe("addDate", () => {
  it.each<[string, number, string, string]>([
    ["2025-01-31", 1, "MONTH", "2025-02-28"],
    ["2024-01-31", 1, "MONTH", "2024-02-29"],
    ["2025-11-30", 3, "MONTH", "2026-02-28"],
    ["2024-02-29", 1, "YEAR", "2025-02-28"],
    ["2024-02-29", 4, "YEAR", "2028-02-29"],
    ["2025-12-29", 1, "WEEK", "2026-01-05"],
    ["2025-03-01", -1, "DAY", "2025-02-28"],
    ["2025-03-01", 2, "fortnight", "2025-03-03"],
    ["not a date", 1, "DAY", ""],
  ])("%s + %d %s = %s", (key, count, unit, expected) => {
    expect(addDate(key, count, unit)).toBe(expected);
  });
});

describe("rest-day calendar", () => {
  it.each<[string, boolean]>([
    ["2025-09-26", true],
    ["2025-09-27", false],
    ["2025-09-28", true],
    ["2025-10-01", false],
    ["2025-10-08", false],
    ["2025-10-11", true],
    ["2026-02-14", true],
    ["2027-01-01", true],
    ["2027-01-02", false],
    ["garbage", false],
  ])("%s is a working day: %s", (key, expected) => {
    expect(isWorkday(key)).toBe(expected);
  });

  it("moves to the first working day on or after a date", () => {
    expect(nextWorkdayOrSame("2025-10-01")).toBe("2025-10-09");
    expect(nextWorkdayOrSame("2025-10-09")).toBe("2025-10-09");
    expect(nextWorkdayOrSame("2026-02-15")).toBe("2026-02-24");
    expect(nextWorkdayOrSame("")).toBe("");
  });

  it("knows where the holiday tables begin and end", () => {
    expect([dayNumberKey(RULED_FIRST_DAY), dayNumberKey(RULED_LAST_DAY)]).toEqual(["2025-01-01", "2026-10-10"]);
  });

  it("counts the working days of any span as a day-by-day count does", () => {
    const first = keyDayNumber("2024-12-01");
    const last = keyDayNumber("2027-01-31");
    // Running count of working days up to and including each day.
    const upTo = new Map<number, number>();
    let running = 0;
    for (let day = first - 1; day <= last; day += 1) {
      if (day >= first && isWorkdayNumber(day)) running += 1;
      upTo.set(day, running);
    }
    for (let from = first; from <= last; from += 13) {
      for (let to = from - 3; to <= last; to += 29) {
        const expected = to < from ? 0 : upTo.get(to)! - upTo.get(from - 1)!;
        expect([from, to, countWorkdaysNumber(from, to)]).toEqual([from, to, expected]);
      }
    }
    // Far from the tables only Saturdays and Sundays rest: 1970-01-01 was a Thursday.
    expect(countWorkdaysNumber(0, 6)).toBe(5);
    expect(countWorkdaysNumber(-7, -1)).toBe(5);
    // From Monday 1960-01-04: 1,042 whole weeks, then Monday to Saturday.
    expect(countWorkdaysNumber(-3650, 3649)).toBe(1042 * 5 + 5);
  });
});

describe("nextOccurrenceDate", () => {
  it.each<[string, StoredFields, string, string[]]>([
    ["daily across a year end", { repeat_type: "DAILY" }, "2025-12-30", ["2025-12-30", "2025-12-31", "2026-01-01"]],
    ["weekly", { repeat_type: "WEEKLY" }, "2025-02-19", ["2025-02-19", "2025-02-26", "2025-03-05"]],
    ["monthly keeps the clamped day", { repeat_type: "MONTHLY" }, "2025-01-31", ["2025-01-31", "2025-02-28", "2025-03-28", "2025-04-28"]],
    ["yearly from a leap day", { repeat_type: "YEARLY" }, "2024-02-29", ["2024-02-29", "2025-02-28", "2026-02-28"]],
    [
      "workday around the National Day holiday",
      { repeat_type: "WORKDAY" },
      "2025-09-26",
      ["2025-09-26", "2025-09-28", "2025-09-29", "2025-09-30", "2025-10-09", "2025-10-10", "2025-10-11", "2025-10-13"],
    ],
    ["custom every 3 days", { repeat_type: "CUSTOM", repeat_days: 3 }, "2025-03-01", ["2025-03-01", "2025-03-04", "2025-03-07"]],
    ["custom without a count steps 1 day", { repeat_type: "CUSTOM", repeat_days: null }, "2025-03-01", ["2025-03-01", "2025-03-02"]],
    [
      "cross-day custom by months",
      { repeat_type: "CROSS_DAY_CUSTOM", repeat_days: 2, repeat_interval_unit: "MONTH" },
      "2025-12-31",
      ["2025-12-31", "2026-02-28", "2026-04-28"],
    ],
  ])("%s", (_name, fields, start, expected) => {
    expect(chain(todo(fields), start, expected.length - 1)).toEqual(expected);
  });

  it.each<[string, StoredFields, string]>([
    ["custom, skipping on", { repeat_type: "CUSTOM", repeat_days: 1, extra_info: SKIP }, "2025-10-09"],
    ["custom, skipping off", { repeat_type: "CUSTOM", repeat_days: 1 }, "2025-10-01"],
    ["cross-day custom, skipping on", { repeat_type: "CROSS_DAY_CUSTOM", repeat_days: 1, extra_info: SKIP }, "2025-10-09"],
    ["cross-day smart never skips", { repeat_type: "CROSS_DAY_SMART", repeat_days: 1, extra_info: SKIP }, "2025-10-01"],
  ])("%s after 2025-09-30", (_name, fields, expected) => {
    expect(nextOccurrenceDate(todo(fields), "2025-09-30", 0)).toBe(expected);
  });

  it("follows the Ebbinghaus intervals from the stored stage and stops after the last", () => {
    const fromStart = todo({ repeat_type: "EBBINGHAUS" });
    expect(chain(fromStart, "2025-03-01", 10)).toEqual([
      "2025-03-01",
      "2025-03-02",
      "2025-03-04",
      "2025-03-08",
      "2025-03-15",
      "2025-03-30",
      "2025-04-29",
    ]);
    expect(nextOccurrenceDate(todo({ repeat_type: "EBBINGHAUS", repeat_days: 2 }), "2025-03-04", 0)).toBe(
      "2025-03-08",
    );
    expect(nextOccurrenceDate(todo({ repeat_type: "EBBINGHAUS", repeat_days: 6 }), "2025-03-04", 0)).toBeNull();
  });

  it("has no next date without a repeat or without a readable date", () => {
    expect(nextOccurrenceDate(todo({ repeat_type: "NONE" }), "2025-03-01", 0)).toBeNull();
    expect(nextOccurrenceDate(todo({ repeat_type: "SOMETIMES" }), "2025-03-01", 0)).toBeNull();
    expect(nextOccurrenceDate(todo({ repeat_type: "DAILY" }), "soon", 0)).toBeNull();
  });

  it("bounds an absurd stored interval", () => {
    const subject = todo({ repeat_type: "CUSTOM", repeat_days: 1e12 });
    expect(nextOccurrenceDate(subject, "2025-03-01", 0)).toBe("2027-11-25");
  });
});

describe("minimumSmartRepeatInterval", () => {
  it.each<[unknown, unknown, string, number]>([
    ["2025-03-01", "2025-03-03", "DAY", 3],
    ["2025-03-01", "2025-03-03", "WEEK", 1],
    ["2025-03-01", "2025-03-10", "WEEK", 2],
    ["2025-01-31", "2025-03-01", "MONTH", 2],
    ["2025-03-01", "2025-03-01", "DAY", 1],
    ["2025-03-01", "2025-02-01", "DAY", 1],
    [null, "2025-03-03", "DAY", 1],
    ["2025-01-01", "2030-01-01", "DAY", 999],
  ])("span %j to %j by %s needs %d", (start, end, unit, expected) => {
    expect(minimumSmartRepeatInterval(start, end, unit)).toBe(expected);
  });
});

describe("isActiveRepeatSeriesMaster", () => {
  const master = { repeat_type: "daily", execution_model_version: 2 };
  it.each<[string, StoredFields, boolean]>([
    ["series todo", master, true],
    ["status in any case", { ...master, status: "ACTIVE" }, true],
    ["single-execution model", { ...master, execution_model_version: 1 }, false],
    ["version absent", { repeat_type: "DAILY" }, false],
    ["sub-todo", { ...master, parent_id: "p" }, false],
    ["abandoned", { ...master, status: "ABANDONED" }, false],
    ["no repeat", { ...master, repeat_type: "NONE" }, false],
    ["no date", { ...master, due_date: null }, false],
  ])("%s: %s", (_name, fields, expected) => {
    expect(isActiveRepeatSeriesMaster(todo(fields))).toBe(expected);
  });
});
