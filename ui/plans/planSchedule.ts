import type { Plan } from "../model/entities";
import {
  addDays,
  addMonths,
  daysBetween,
  isoDayNumber,
  todayYmd,
  weekEndDate,
  weekStartDate,
  ymdCompare,
  ymdEquals,
  type Ymd,
} from "../schedule/dates";
import { daysInMonth } from "../model/time";
import {
  EBBINGHAUS_DAY_OFFSETS,
  EBBINGHAUS_LAST_OFFSET,
  createdDateOf,
  dateTypeOf,
  endDateOf,
  isPeriodWindowRepeatType,
  planFirstDate,
  readCount,
  readDayList,
  repeatTypeOf,
  startDateOf,
  type PlanDateType,
} from "./planFields";

// Which days a plan is scheduled on and how many occurrences a span holds. Counts are worked out
// arithmetically (per week or per month at most) rather than by walking every day, so goal screens
// with many multi-year plans stay cheap; the results are those of a day-by-day walk.

export interface DateSpan {
  start: Ymd;
  end: Ymd;
}

/** A plan's window; `end` is null when it is open-ended. */
export interface DateWindow {
  start: Ymd;
  end: Ymd | null;
}

export function isBefore(a: Ymd, b: Ymd): boolean {
  return ymdCompare(a, b) < 0;
}

export function earlierOf(a: Ymd, b: Ymd): Ymd {
  return isBefore(b, a) ? b : a;
}

export function laterOf(a: Ymd, b: Ymd): Ymd {
  return isBefore(a, b) ? b : a;
}

/** The window a plan can be scheduled in, or null when its dates do not allow one. */
export function activeDateBounds(plan: Plan, today: Ymd = todayYmd()): DateWindow | null {
  return windowOf(dateTypeOf(plan), repeatTypeOf(plan), plan, today);
}

function windowOf(
  dateType: PlanDateType,
  repeatType: string,
  plan: Plan,
  today: Ymd,
): DateWindow | null {
  if (dateType === "DATE_RANGE") {
    const start = startDateOf(plan);
    const end = endDateOf(plan);
    return start && end ? { start, end } : null;
  }
  if (dateType === "SINGLE_DAY") {
    const start = startDateOf(plan);
    if (!start) return null;
    return { start, end: repeatType === "NONE" ? start : null };
  }
  return { start: createdDateOf(plan) ?? today, end: null };
}

/** Everything the schedule rules read from a plan, resolved once. */
export interface PlanSchedule {
  dateType: PlanDateType;
  repeatType: string;
  window: DateWindow | null;
  /** Start of the first period, and of the Ebbinghaus offsets. */
  anchor: Ymd | null;
  /** Day 0 of "INTERVAL_DAYS": the start date, else the creation date. */
  intervalStart: Ymd | null;
  /** ISO weekday → scheduled, for "WEEKLY" (index 0 unused). */
  weekDays: boolean[];
  weekDayCount: number;
  /** Days of the month for "MONTHLY_DATE", ascending. */
  monthDays: number[];
  intervalStep: number;
  intervalWeeks: number;
  intervalMonths: number;
  weeklyDays: number;
  monthlyDays: number;
}

export function planScheduleOf(plan: Plan, today: Ymd = todayYmd()): PlanSchedule {
  const dateType = dateTypeOf(plan);
  const repeatType = repeatTypeOf(plan);
  const weekDayList = readDayList(plan.week_days, 1, 7);
  const weekDays = new Array<boolean>(8).fill(false);
  for (const day of weekDayList) weekDays[day] = true;
  return {
    dateType,
    repeatType,
    window: windowOf(dateType, repeatType, plan, today),
    anchor: planFirstDate(plan),
    intervalStart: startDateOf(plan) ?? createdDateOf(plan),
    weekDays,
    weekDayCount: weekDayList.length,
    monthDays: readDayList(plan.month_days, 1, 31),
    intervalStep: intervalDaysStep(plan),
    intervalWeeks: readCount(plan.interval_weeks),
    intervalMonths: readCount(plan.interval_months),
    weeklyDays: readCount(plan.weekly_days),
    monthlyDays: readCount(plan.monthly_days),
  };
}

/** "INTERVAL_DAYS" with n days in between schedules every (n + 1)-th day. */
export function intervalDaysStep(plan: Plan): number {
  return readCount(plan.interval_days) + 1;
}

function isInsideWindow(window: DateWindow, date: Ymd): boolean {
  return !isBefore(date, window.start) && !(window.end && isBefore(window.end, date));
}

/** The period of a period-window plan that holds the date, clipped to the plan's window. */
export function periodRangeIn(schedule: PlanSchedule, date: Ymd): DateSpan | null {
  const { window, anchor, repeatType } = schedule;
  if (!isPeriodWindowRepeatType(repeatType) || !window || !isInsideWindow(window, date)) {
    return null;
  }
  let raw: DateSpan;
  switch (repeatType) {
    case "INTERVAL_WEEKS": {
      if (!anchor || isBefore(date, anchor)) return null;
      const length = 7 * schedule.intervalWeeks;
      const start = addDays(anchor, Math.floor(daysBetween(anchor, date) / length) * length);
      raw = { start, end: addDays(start, length - 1) };
      break;
    }
    case "INTERVAL_MONTHS": {
      if (!anchor || isBefore(date, anchor)) return null;
      // Each step starts from the previous start, so a clamped day stays clamped.
      let start = anchor;
      let next = addMonths(start, schedule.intervalMonths);
      while (!isBefore(date, next)) {
        start = next;
        next = addMonths(start, schedule.intervalMonths);
      }
      raw = { start, end: addDays(next, -1) };
      break;
    }
    case "NATURAL_WEEK":
    case "WEEKLY_DAYS":
      raw = { start: weekStartDate(date), end: weekEndDate(date) };
      break;
    case "NATURAL_MONTH":
    case "MONTHLY_DAYS":
      raw = {
        start: { y: date.y, m: date.m, d: 1 },
        end: { y: date.y, m: date.m, d: daysInMonth(date.y, date.m) },
      };
      break;
    default:
      raw = { start: { y: date.y, m: 1, d: 1 }, end: { y: date.y, m: 12, d: 31 } };
  }
  const start = laterOf(raw.start, window.start);
  const end = window.end ? earlierOf(raw.end, window.end) : raw.end;
  return isBefore(end, start) ? null : { start, end };
}

export function isScheduledIn(schedule: PlanSchedule, date: Ymd): boolean {
  const { window, repeatType } = schedule;
  if (!window || isBefore(date, window.start)) return false;
  if (schedule.dateType === "DATE_RANGE" && window.end && isBefore(window.end, date)) return false;
  if (schedule.dateType === "SINGLE_DAY" && repeatType === "NONE") {
    return ymdEquals(date, window.start);
  }
  if (isPeriodWindowRepeatType(repeatType)) {
    // Periods tile the window (interval periods from their anchor on), so a day has a period
    // exactly when it lies inside the window, and after the anchor for the interval kinds.
    if (window.end && isBefore(window.end, date)) return false;
    if (repeatType !== "INTERVAL_WEEKS" && repeatType !== "INTERVAL_MONTHS") return true;
    return schedule.anchor !== null && !isBefore(date, schedule.anchor);
  }
  switch (repeatType) {
    case "WEEKLY":
      return schedule.weekDays[isoDayNumber(date)];
    case "MONTHLY_DATE":
      return schedule.monthDays.includes(date.d);
    case "INTERVAL_DAYS": {
      if (!schedule.intervalStart) return false;
      const offset = daysBetween(schedule.intervalStart, date);
      return offset >= 0 && offset % schedule.intervalStep === 0;
    }
    case "EBBINGHAUS":
      return (
        schedule.anchor !== null &&
        EBBINGHAUS_DAY_OFFSETS.includes(daysBetween(schedule.anchor, date))
      );
    default:
      return true;
  }
}

/** Occurrences from `first` to `last`; interval and Ebbinghaus counts align to `first`. */
export function countOccurrencesIn(schedule: PlanSchedule, first: Ymd, last: Ymd): number {
  if (isBefore(last, first)) return 0;
  const days = daysBetween(first, last) + 1;
  switch (schedule.repeatType) {
    case "NONE":
      return 1;
    case "WEEKLY":
      return countWeekdays(schedule, first, days);
    case "MONTHLY_DATE":
      return sumOverMonths(first, last, (from, to) => countBetween(schedule.monthDays, from, to));
    case "INTERVAL_DAYS":
      return Math.floor((days - 1) / schedule.intervalStep) + 1;
    case "INTERVAL_WEEKS":
      return Math.floor((days - 1) / (7 * schedule.intervalWeeks)) + 1;
    case "INTERVAL_MONTHS": {
      let count = 0;
      const step = schedule.intervalMonths;
      for (let date = first; !isBefore(last, date); date = addMonths(date, step)) count += 1;
      return count;
    }
    case "NATURAL_WEEK":
      return Math.floor(daysBetween(weekStartDate(first), last) / 7) + 1;
    case "NATURAL_MONTH":
      return last.y * 12 + last.m - (first.y * 12 + first.m) + 1;
    case "NATURAL_YEAR":
      return last.y - first.y + 1;
    case "WEEKLY_DAYS":
      return countWeeklyDays(schedule.weeklyDays, first, last);
    case "MONTHLY_DAYS":
      return sumOverMonths(first, last, (from, to) =>
        Math.min(schedule.monthlyDays, to - from + 1),
      );
    case "EBBINGHAUS":
      return EBBINGHAUS_DAY_OFFSETS.filter((offset) => offset < days).length;
    default:
      return days;
  }
}

function countWeekdays(schedule: PlanSchedule, first: Ymd, days: number): number {
  let count = Math.floor(days / 7) * schedule.weekDayCount;
  const firstIso = isoDayNumber(first);
  for (let i = 0; i < days % 7; i += 1) {
    if (schedule.weekDays[((firstIso - 1 + i) % 7) + 1]) count += 1;
  }
  return count;
}

/** Per week (Monday to Sunday) the smaller of k and the week's days inside the span. */
function countWeeklyDays(k: number, first: Ymd, last: Ymd): number {
  const firstWeekEnd = weekEndDate(first);
  if (!isBefore(firstWeekEnd, last)) return Math.min(k, daysBetween(first, last) + 1);
  const rest = daysBetween(firstWeekEnd, last);
  const lastWeekDays = rest % 7;
  return (
    Math.min(k, daysBetween(first, firstWeekEnd) + 1) +
    Math.floor(rest / 7) * Math.min(k, 7) +
    (lastWeekDays > 0 ? Math.min(k, lastWeekDays) : 0)
  );
}

/** Sums `perMonth(firstDay, lastDay)` over the months the span touches, days clipped to it. */
function sumOverMonths(
  first: Ymd,
  last: Ymd,
  perMonth: (fromDay: number, toDay: number) => number,
): number {
  let total = 0;
  let y = first.y;
  let m = first.m;
  for (;;) {
    const isFirst = y === first.y && m === first.m;
    const isLast = y === last.y && m === last.m;
    total += perMonth(isFirst ? first.d : 1, isLast ? last.d : daysInMonth(y, m));
    if (isLast) return total;
    m += 1;
    if (m > 12) {
      m = 1;
      y += 1;
    }
  }
}

function countBetween(sortedDays: number[], from: number, to: number): number {
  let count = 0;
  for (const day of sortedDays) if (day >= from && day <= to) count += 1;
  return count;
}

/**
 * The latest scheduled day before today, walking back from yesterday (or from the plan's last
 * possible day when that is earlier) to the plan's first day.
 */
export function previousScheduledDateIn(schedule: PlanSchedule, today: Ymd): Ymd | null {
  const { dateType, repeatType, window, anchor } = schedule;
  if (!window || !anchor) return null;
  // Nothing to find when no weekday or month day is picked at all.
  if (repeatType === "WEEKLY" && schedule.weekDayCount === 0) return null;
  if (repeatType === "MONTHLY_DATE" && schedule.monthDays.length === 0) return null;
  let lastPossible: Ymd | null = null;
  if (dateType === "DATE_RANGE") lastPossible = window.end;
  else if (dateType === "SINGLE_DAY" && repeatType === "NONE") lastPossible = window.start;
  else if (repeatType === "EBBINGHAUS") lastPossible = addDays(anchor, EBBINGHAUS_LAST_OFFSET);
  let date = addDays(today, -1);
  if (lastPossible && isBefore(lastPossible, date)) date = lastPossible;
  for (; !isBefore(date, anchor); date = addDays(date, -1)) {
    if (isScheduledIn(schedule, date)) return date;
  }
  return null;
}

export function currentPeriodRange(
  plan: Plan,
  date: Ymd,
  today: Ymd = todayYmd(),
): DateSpan | null {
  return periodRangeIn(planScheduleOf(plan, today), date);
}

export function isScheduledDay(plan: Plan, date: Ymd, today: Ymd = todayYmd()): boolean {
  return isScheduledIn(planScheduleOf(plan, today), date);
}

export function countScheduledOccurrences(plan: Plan, first: Ymd, last: Ymd): number {
  return countOccurrencesIn(planScheduleOf(plan), first, last);
}

export function previousScheduledDate(plan: Plan, today: Ymd = todayYmd()): Ymd | null {
  return previousScheduledDateIn(planScheduleOf(plan, today), today);
}
