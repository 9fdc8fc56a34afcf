import { describe, expect, it } from "vitest";
import type { Plan } from "../model/entities";
import {
  addDays,
  addMonths,
  daysBetween,
  isoDayNumber,
  weekStartDate,
  ymdCompare,
  ymdKey,
  type Ymd,
} from "../schedule/dates";
import { EBBINGHAUS_DAY_OFFSETS } from "./planFields";
import {
  countScheduledOccurrences,
  currentPeriodRange,
  isScheduledDay,
  previousScheduledDate,
} from "./planSchedule";
import { at, day, makePlan, rangePlan, seededRandom, singleDayPlan } from "./planTestFixtures";

const TODAY = day("2025-03-12");

describe("isScheduledDay", () => {
  const mwf = { repeat_type: "WEEKLY", week_days: [1, 3, 5] };
  it.each<[string, Plan, string, boolean]>([
    ["daily range, leap day inside", rangePlan("2024-02-01", "2024-02-29"), "2024-02-29", true],
    ["daily range, day after the end", rangePlan("2024-02-01", "2024-02-29"), "2024-03-01", false],
    ["daily range, day before the start", rangePlan("2024-02-01", "2024-02-29"), "2024-01-31", false],
    ["range without an end date", makePlan({ date_type: "DATE_RANGE", start_date: at("2025-03-01") }), "2025-03-02", false],
    ["weekly, Monday", makePlan({ ...mwf, created_at: at("2025-03-01") }), "2025-03-03", true],
    ["weekly, Tuesday", makePlan({ ...mwf, created_at: at("2025-03-01") }), "2025-03-04", false],
    ["weekly, Friday before creation", makePlan({ ...mwf, created_at: at("2025-03-01") }), "2025-02-28", false],
    ["types read case-insensitively", makePlan({ repeat_type: "weekly", week_days: [2], date_type: "date_range", start_date: at("2025-03-01"), end_date: at("2025-03-31") }), "2025-03-04", true],
    ["monthly 29th in a leap February", singleDayPlan("2024-01-01", { repeat_type: "MONTHLY_DATE", month_days: [29, 31] }), "2024-02-29", true],
    ["monthly 29th/31st on 28 February", singleDayPlan("2024-01-01", { repeat_type: "MONTHLY_DATE", month_days: [29, 31] }), "2025-02-28", false],
    ["monthly 31st on 30 April", singleDayPlan("2024-01-01", { repeat_type: "MONTHLY_DATE", month_days: [29, 31] }), "2024-04-30", false],
    ["interval 2: offset 3", singleDayPlan("2025-03-01", { repeat_type: "INTERVAL_DAYS", interval_days: 2 }), "2025-03-04", true],
    ["interval 2: offset 4", singleDayPlan("2025-03-01", { repeat_type: "INTERVAL_DAYS", interval_days: 2 }), "2025-03-05", false],
    ["interval 0 reads as 1 (every other day)", makePlan({ repeat_type: "INTERVAL_DAYS", interval_days: 0, created_at: at("2025-03-01") }), "2025-03-03", true],
    ["interval across February", singleDayPlan("2024-02-27", { repeat_type: "INTERVAL_DAYS", interval_days: 2 }), "2024-03-01", true],
    ["interval weeks: any day of a period", singleDayPlan("2025-03-05", { repeat_type: "INTERVAL_WEEKS", interval_weeks: 2 }), "2025-03-24", true],
    ["interval weeks: before the anchor", singleDayPlan("2025-03-05", { repeat_type: "INTERVAL_WEEKS", interval_weeks: 2 }), "2025-03-04", false],
    ["natural week: last day of the range", rangePlan("2025-03-05", "2025-03-30", { repeat_type: "NATURAL_WEEK" }), "2025-03-30", true],
    ["natural week: after the range", rangePlan("2025-03-05", "2025-03-30", { repeat_type: "NATURAL_WEEK" }), "2025-03-31", false],
    ["ebbinghaus offset 16", singleDayPlan("2025-03-01", { repeat_type: "EBBINGHAUS" }), "2025-03-17", true],
    ["ebbinghaus offset 17", singleDayPlan("2025-03-01", { repeat_type: "EBBINGHAUS" }), "2025-03-18", false],
    ["ebbinghaus offset 46", singleDayPlan("2025-03-01", { repeat_type: "EBBINGHAUS" }), "2025-04-16", true],
    ["ebbinghaus from creation across a leap day", makePlan({ repeat_type: "EBBINGHAUS", created_at: at("2024-02-28") }), "2024-03-01", true],
    ["single day without repeat: the day", singleDayPlan("2025-03-10", { repeat_type: "NONE" }), "2025-03-10", true],
    ["single day without repeat: the next day", singleDayPlan("2025-03-10", { repeat_type: "NONE" }), "2025-03-11", false],
    ["single day daily: open-ended", singleDayPlan("2025-03-10"), "2027-01-01", true],
    ["range without repeat: every day", rangePlan("2025-03-01", "2025-03-10", { repeat_type: "NONE" }), "2025-03-05", true],
    ["custom repeat counts every day", rangePlan("2025-03-01", "2025-03-10", { repeat_type: "CUSTOM" }), "2025-03-05", true],
    ["unknown repeat counts every day", rangePlan("2025-03-01", "2025-03-10", { repeat_type: "SOMETIMES" }), "2025-03-05", true],
  ])("%s", (_label, plan, date, expected) => {
    expect(isScheduledDay(plan, day(date), TODAY)).toBe(expected);
  });

  it("takes today as the window start of an undated plan with an unreadable creation date", () => {
    const plan = makePlan({ created_at: undefined });
    expect(isScheduledDay(plan, day("2025-03-11"), TODAY)).toBe(false);
    expect(isScheduledDay(plan, TODAY, TODAY)).toBe(true);
  });
});

describe("scheduled days of period repeats", () => {
  it("are exactly the days that have a period", () => {
    const random = seededRandom(3);
    const pick = (count: number) => Math.floor(random() * count);
    const repeatTypes = ["INTERVAL_WEEKS", "INTERVAL_MONTHS", "NATURAL_WEEK", "NATURAL_MONTH", "NATURAL_YEAR", "WEEKLY_DAYS", "MONTHLY_DAYS"];
    for (let round = 0; round < 200; round += 1) {
      const start = addDays(day("2024-01-01"), pick(400));
      const fields: Partial<Plan> = {
        repeat_type: repeatTypes[pick(repeatTypes.length)],
        interval_weeks: 1 + pick(3),
        interval_months: 1 + pick(3),
      };
      const plans = [
        rangePlan(ymdKey(start), ymdKey(addDays(start, pick(300) - 10)), fields),
        singleDayPlan(ymdKey(start), fields),
        makePlan({ ...fields, created_at: at(ymdKey(start)) }),
        makePlan({ ...fields, created_at: undefined }),
      ];
      const date = addDays(start, pick(400) - 40);
      for (const plan of plans) {
        expect(isScheduledDay(plan, date, TODAY), `${JSON.stringify(plan)} on ${ymdKey(date)}`).toBe(
          currentPeriodRange(plan, date, TODAY) !== null,
        );
      }
    }
  });
});

describe("currentPeriodRange", () => {
  const span = (start: string, end: string) => ({ start: day(start), end: day(end) });
  it.each<[string, Plan, string, { start: Ymd; end: Ymd } | null]>([
    ["two-week periods from the anchor", rangePlan("2025-03-05", "2025-04-30", { repeat_type: "INTERVAL_WEEKS", interval_weeks: 2 }), "2025-03-20", span("2025-03-19", "2025-04-01")],
    ["last period clipped to the range", rangePlan("2025-03-05", "2025-04-30", { repeat_type: "INTERVAL_WEEKS", interval_weeks: 2 }), "2025-04-30", span("2025-04-30", "2025-04-30")],
    ["month periods from 31 January in a leap year", singleDayPlan("2024-01-31", { repeat_type: "INTERVAL_MONTHS", interval_months: 1 }), "2024-02-15", span("2024-01-31", "2024-02-28")],
    ["month steps keep the clamped day", singleDayPlan("2024-01-31", { repeat_type: "INTERVAL_MONTHS", interval_months: 1 }), "2024-03-15", span("2024-02-29", "2024-03-28")],
    ["two-month periods", singleDayPlan("2024-11-15", { repeat_type: "INTERVAL_MONTHS", interval_months: 2 }), "2025-02-01", span("2025-01-15", "2025-03-14")],
    ["natural week clipped at creation (Wednesday)", makePlan({ repeat_type: "NATURAL_WEEK", created_at: at("2025-03-05") }), "2025-03-05", span("2025-03-05", "2025-03-09")],
    ["natural week runs Monday to Sunday", makePlan({ repeat_type: "NATURAL_WEEK", created_at: at("2025-03-05") }), "2025-03-16", span("2025-03-10", "2025-03-16")],
    ["weekly days use the natural week", makePlan({ repeat_type: "WEEKLY_DAYS", weekly_days: 3, created_at: at("2024-12-30") }), "2025-01-01", span("2024-12-30", "2025-01-05")],
    ["natural month in a leap February", singleDayPlan("2024-02-10", { repeat_type: "NATURAL_MONTH" }), "2024-02-20", span("2024-02-10", "2024-02-29")],
    ["monthly days in a common February", singleDayPlan("2024-02-10", { repeat_type: "MONTHLY_DAYS", monthly_days: 4 }), "2025-02-03", span("2025-02-01", "2025-02-28")],
    ["natural year clipped to the range end", rangePlan("2024-06-01", "2026-03-31", { repeat_type: "NATURAL_YEAR" }), "2026-01-05", span("2026-01-01", "2026-03-31")],
    ["no periods for a day-based repeat", rangePlan("2025-03-01", "2025-03-31"), "2025-03-10", null],
    ["none before the window", rangePlan("2025-03-05", "2025-03-30", { repeat_type: "NATURAL_WEEK" }), "2025-03-04", null],
    ["none after the window", rangePlan("2025-03-05", "2025-03-30", { repeat_type: "NATURAL_WEEK" }), "2025-03-31", null],
    ["none for a range with an unreadable end", makePlan({ date_type: "DATE_RANGE", start_date: at("2025-03-01"), end_date: "soon" as unknown as number, repeat_type: "NATURAL_WEEK" }), "2025-03-03", null],
  ])("%s", (_label, plan, date, expected) => {
    expect(currentPeriodRange(plan, day(date), TODAY)).toEqual(expected);
  });
});

describe("countScheduledOccurrences", () => {
  it.each<[string, Partial<Plan>, string, string, number]>([
    ["daily over a leap February", { repeat_type: "DAILY" }, "2024-02-01", "2024-03-01", 30],
    ["no repeat", { repeat_type: "NONE" }, "2025-03-01", "2025-03-31", 1],
    ["empty span", { repeat_type: "NONE" }, "2025-03-02", "2025-03-01", 0],
    ["weekly Mon/Wed/Fri over four weeks", { repeat_type: "WEEKLY", week_days: [1, 3, 5] }, "2025-03-03", "2025-03-30", 12],
    ["weekly Sunday, partial weeks", { repeat_type: "WEEKLY", week_days: [7] }, "2025-03-01", "2025-03-10", 2],
    ["monthly 31st over a leap year", { repeat_type: "MONTHLY_DATE", month_days: [31] }, "2024-01-01", "2024-12-31", 7],
    ["monthly 29th over two years", { repeat_type: "MONTHLY_DATE", month_days: [29] }, "2023-01-01", "2024-12-31", 23],
    ["every third day over 10 days", { repeat_type: "INTERVAL_DAYS", interval_days: 2 }, "2025-03-01", "2025-03-10", 4],
    ["two-week periods", { repeat_type: "INTERVAL_WEEKS", interval_weeks: 2 }, "2025-03-05", "2025-03-31", 2],
    ["monthly periods from 31 January", { repeat_type: "INTERVAL_MONTHS", interval_months: 1 }, "2024-01-31", "2024-05-28", 4],
    ["natural weeks touched", { repeat_type: "NATURAL_WEEK" }, "2025-03-05", "2025-03-30", 4],
    ["natural weeks: Sunday to Monday", { repeat_type: "NATURAL_WEEK" }, "2025-03-09", "2025-03-10", 2],
    ["natural months", { repeat_type: "NATURAL_MONTH" }, "2024-01-31", "2024-03-01", 3],
    ["natural years", { repeat_type: "NATURAL_YEAR" }, "2024-12-31", "2025-01-01", 2],
    ["three days a week over March 2025", { repeat_type: "WEEKLY_DAYS", weekly_days: 3 }, "2025-03-01", "2025-03-31", 15],
    ["ten days a month around a leap February", { repeat_type: "MONTHLY_DAYS", monthly_days: 10 }, "2024-02-25", "2024-04-03", 18],
    ["ebbinghaus offsets up to 21", { repeat_type: "EBBINGHAUS" }, "2025-03-01", "2025-03-22", 7],
    ["unknown repeat counts days", { repeat_type: "SOMETIMES" }, "2025-03-01", "2025-03-10", 10],
  ])("%s", (_label, fields, first, last, expected) => {
    expect(countScheduledOccurrences(makePlan(fields), day(first), day(last))).toBe(expected);
  });

  // The counts are worked out arithmetically; a plain day-by-day walk of each rule is the oracle.
  const referenceCounts: Record<string, (plan: Plan, first: Ymd, last: Ymd) => number> = {
    WEEKLY: (plan, first, last) =>
      countDays(first, last, (date) => (plan.week_days ?? []).includes(isoDayNumber(date))),
    MONTHLY_DATE: (plan, first, last) =>
      countDays(first, last, (date) => (plan.month_days ?? []).includes(date.d)),
    INTERVAL_DAYS: (plan, first, last) =>
      countDays(first, last, (date) => daysBetween(first, date) % ((plan.interval_days ?? 1) + 1) === 0),
    INTERVAL_WEEKS: (plan, first, last) =>
      countDays(first, last, (date) => daysBetween(first, date) % (7 * (plan.interval_weeks ?? 1)) === 0),
    NATURAL_WEEK: (_plan, first, last) => countSteps(weekStartDate(first), last, (date) => addDays(date, 7)),
    NATURAL_MONTH: (_plan, first, last) =>
      countSteps({ y: first.y, m: first.m, d: 1 }, last, (date) => addMonths(date, 1)),
    NATURAL_YEAR: (_plan, first, last) =>
      countSteps({ y: first.y, m: 1, d: 1 }, last, (date) => addMonths(date, 12)),
    WEEKLY_DAYS: (plan, first, last) =>
      sumPerPeriod(first, last, (date) => ymdKey(weekStartDate(date)), plan.weekly_days ?? 1),
    MONTHLY_DAYS: (plan, first, last) =>
      sumPerPeriod(first, last, (date) => `${date.y}-${date.m}`, plan.monthly_days ?? 1),
    EBBINGHAUS: (_plan, first, last) =>
      countDays(first, last, (date) => EBBINGHAUS_DAY_OFFSETS.includes(daysBetween(first, date))),
  };

  it("matches a day-by-day walk over random spans", () => {
    const random = seededRandom(7);
    const pick = (count: number) => Math.floor(random() * count);
    for (let round = 0; round < 400; round += 1) {
      const first = addDays(day("2023-11-20"), pick(500));
      const last = addDays(first, pick(420) - 5);
      const fields: Partial<Plan> = {
        week_days: [1, 2, 3, 4, 5, 6, 7].filter(() => random() < 0.4),
        month_days: [1, 15, 28, 29, 30, 31].filter(() => random() < 0.5),
        interval_days: 1 + pick(9),
        interval_weeks: 1 + pick(4),
        weekly_days: 1 + pick(8),
        monthly_days: 1 + pick(32),
      };
      for (const [repeatType, reference] of Object.entries(referenceCounts)) {
        const plan = makePlan({ ...fields, repeat_type: repeatType });
        const context = `${repeatType} ${ymdKey(first)}..${ymdKey(last)} ${JSON.stringify(fields)}`;
        const expected = ymdCompare(first, last) > 0 ? 0 : reference(plan, first, last);
        expect(countScheduledOccurrences(plan, first, last), context).toBe(expected);
      }
    }
  });
});

describe("previousScheduledDate", () => {
  it.each<[string, Plan, string, string | null]>([
    ["skips an unscheduled Tuesday", rangePlan("2025-03-03", "2025-03-30", { repeat_type: "WEEKLY", week_days: [1, 3, 5] }), "2025-03-12", "2025-03-10"],
    ["starts from the end of a finished range", rangePlan("2025-03-03", "2025-03-09", { repeat_type: "WEEKLY", week_days: [1, 3, 5] }), "2025-03-20", "2025-03-07"],
    ["starts from the last Ebbinghaus day", singleDayPlan("2025-03-01", { repeat_type: "EBBINGHAUS" }), "2025-06-01", "2025-04-16"],
    ["yesterday inside a period", rangePlan("2025-03-05", "2025-03-30", { repeat_type: "NATURAL_WEEK" }), "2025-03-12", "2025-03-11"],
    ["nothing before the first day", rangePlan("2025-03-12", "2025-03-30"), "2025-03-12", null],
    ["weekly plan without weekdays", rangePlan("2025-03-01", "2025-03-30", { repeat_type: "WEEKLY", week_days: [] }), "2025-03-12", null],
    ["undated plan with an unreadable creation date", makePlan({ created_at: undefined }), "2025-03-12", null],
  ])("%s", (_label, plan, today, expected) => {
    const found = previousScheduledDate(plan, day(today));
    expect(found ? ymdKey(found) : null).toBe(expected);
  });
});

function countDays(first: Ymd, last: Ymd, scheduled: (date: Ymd) => boolean): number {
  let count = 0;
  for (let date = first; ymdCompare(date, last) <= 0; date = addDays(date, 1)) {
    if (scheduled(date)) count += 1;
  }
  return count;
}

function countSteps(start: Ymd, last: Ymd, next: (date: Ymd) => Ymd): number {
  let count = 0;
  for (let date = start; ymdCompare(date, last) <= 0; date = next(date)) count += 1;
  return count;
}

function sumPerPeriod(first: Ymd, last: Ymd, periodOf: (date: Ymd) => string, k: number): number {
  const daysPerPeriod = new Map<string, number>();
  for (let date = first; ymdCompare(date, last) <= 0; date = addDays(date, 1)) {
    daysPerPeriod.set(periodOf(date), (daysPerPeriod.get(periodOf(date)) ?? 0) + 1);
  }
  let total = 0;
  for (const days of daysPerPeriod.values()) total += Math.min(k, days);
  return total;
}
