import type { Plan, PlanCompletionRecord } from "../model/entities";
import { addDays, addMonths, parseYmd, todayYmd, ymdEquals, ymdKey, type Ymd } from "../schedule/dates";
import { daysInMonth } from "../model/time";
import {
  EBBINGHAUS_LAST_OFFSET,
  GOAL_END_DATE_UNSET,
  createdDateOf,
  dateTypeOf,
  endDateOf,
  readAmount,
  readDate,
  repeatTypeOf,
  startDateOf,
  type GoalDates,
} from "./planFields";
import {
  earlierOf,
  isBefore,
  isScheduledIn,
  planScheduleOf,
  type PlanSchedule,
} from "./planSchedule";

// Per-day amounts, the months a plan spans and the day cells of its month calendars.

export interface DailyExecution {
  date: string;
  amount: number;
}

const PLAIN_DATE_KEY = /^\d{4}-\d{2}-\d{2}$/;

/** Active records' amounts per local date key; records without a readable date are left out. */
export function sumAmountsByDate(records: readonly PlanCompletionRecord[]): Map<string, number> {
  const sums = new Map<string, number>();
  for (const record of records) {
    const key = recordDateKey(record.date);
    if (key === null) continue;
    sums.set(key, (sums.get(key) ?? 0) + readAmount(record.completed_amount));
  }
  return sums;
}

function recordDateKey(value: unknown): string | null {
  // Check-ins carry a plain key; only other spellings need a full parse.
  if (typeof value === "string" && PLAIN_DATE_KEY.test(value)) return value;
  const date = parseYmd(value);
  return date ? ymdKey(date) : null;
}

/** Visits every date from `first` to `last` in order, stepping the calendar arithmetically. */
function forEachDay(first: Ymd, last: Ymd, visit: (date: Ymd) => void): void {
  let { y, m, d } = first;
  while (y < last.y || (y === last.y && m <= last.m)) {
    const lastDay = y === last.y && m === last.m ? last.d : daysInMonth(y, m);
    for (; d <= lastDay; d += 1) visit({ y, m, d });
    d = 1;
    m += 1;
    if (m > 12) {
      m = 1;
      y += 1;
    }
  }
}

/** The date keys whose amounts sum to more than 0. */
export function positiveAmountDates(sums: ReadonlyMap<string, number>): Set<string> {
  const dates = new Set<string>();
  for (const [key, amount] of sums) if (amount > 0) dates.add(key);
  return dates;
}

function earliestDate(sums: ReadonlyMap<string, number>): Ymd | null {
  let earliest: string | null = null;
  for (const key of sums.keys()) if (earliest === null || key < earliest) earliest = key;
  return earliest === null ? null : parseYmd(earliest);
}

function executionSpan(plan: Plan, sums: ReadonlyMap<string, number>, today: Ymd): [Ymd, Ymd] {
  const start = startDateOf(plan);
  switch (dateTypeOf(plan)) {
    case "DATE_RANGE": {
      const end = endDateOf(plan);
      const first = start ?? earliestDate(sums) ?? createdDateOf(plan) ?? today;
      return [first, end ? earlierOf(end, today) : today];
    }
    case "SINGLE_DAY": {
      const first = start ?? today;
      const repeatType = repeatTypeOf(plan);
      if (repeatType === "NONE") return [first, first];
      if (repeatType === "EBBINGHAUS") {
        return [first, earlierOf(addDays(first, EBBINGHAUS_LAST_OFFSET), today)];
      }
      return [first, today];
    }
    default:
      return [createdDateOf(plan) ?? today, today];
  }
}

/**
 * Every date of the plan's span so far, in order, with the amount its active records give it
 * (0 for none).
 */
export function calculateDailyExecutionData(
  plan: Plan,
  records: readonly PlanCompletionRecord[],
  today: Ymd = todayYmd(),
): DailyExecution[] {
  return dailyExecutionFrom(plan, sumAmountsByDate(records), today);
}

export function dailyExecutionFrom(
  plan: Plan,
  sums: ReadonlyMap<string, number>,
  today: Ymd,
): DailyExecution[] {
  const [first, last] = executionSpan(plan, sums, today);
  const days: DailyExecution[] = [];
  forEachDay(first, last, (date) => {
    const key = ymdKey(date);
    days.push({ date: key, amount: sums.get(key) ?? 0 });
  });
  return days;
}

/** The first day of every month from the goal's (else the plan's) first month to its last. */
export function buildMonthList(
  plan: Plan,
  today: Ymd = todayYmd(),
  goal?: GoalDates | null,
): Ymd[] {
  const goalEnd =
    goal && readAmount(goal.end_date) !== GOAL_END_DATE_UNSET ? readDate(goal.end_date) : null;
  const first =
    (goal ? readDate(goal.start_date) : null) ??
    startDateOf(plan) ??
    createdDateOf(plan) ??
    today;
  const last = goalEnd ?? endDateOf(plan) ?? today;
  const firstMonth: Ymd = { y: first.y, m: first.m, d: 1 };
  const lastMonth: Ymd = { y: last.y, m: last.m, d: 1 };
  if (isBefore(lastMonth, firstMonth)) return [{ y: today.y, m: today.m, d: 1 }];
  const months: Ymd[] = [];
  for (let month = firstMonth; !isBefore(lastMonth, month); month = addMonths(month, 1)) {
    months.push(month);
  }
  return months;
}

export type MonthCellState = "COMPLETED" | "TODAY_SCHEDULED" | "OVERDUE" | "SCHEDULED" | "NORMAL";

export interface MonthCell {
  date: string;
  day: number;
  isToday: boolean;
  state: MonthCellState;
}

/** The day cells of one month; `daysWithRecords` holds the date keys with a positive amount. */
export function buildMonthCells(
  plan: Plan,
  month: Ymd,
  today: Ymd = todayYmd(),
  daysWithRecords: ReadonlySet<string> = new Set(),
): MonthCell[] {
  return monthCellsIn(planScheduleOf(plan, today), month, today, daysWithRecords);
}

export function monthCellsIn(
  schedule: PlanSchedule,
  month: Ymd,
  today: Ymd,
  daysWithRecords: ReadonlySet<string>,
): MonthCell[] {
  const cells: MonthCell[] = [];
  const length = daysInMonth(month.y, month.m);
  for (let day = 1; day <= length; day += 1) {
    const date: Ymd = { y: month.y, m: month.m, d: day };
    const key = ymdKey(date);
    const isToday = ymdEquals(date, today);
    let state: MonthCellState = "NORMAL";
    if (daysWithRecords.has(key)) state = "COMPLETED";
    else if (isScheduledIn(schedule, date)) {
      state = isToday ? "TODAY_SCHEDULED" : isBefore(date, today) ? "OVERDUE" : "SCHEDULED";
    }
    cells.push({ date: key, day, isToday, state });
  }
  return cells;
}
