import { dayNumber, fromDayNumber, isoDayOfDayNumber } from "./dates";
import { nextRuleDayNumber, type RepeatRule } from "./repeat";
import {
  countWorkdaysNumber,
  nextWorkdayOrSameNumber,
  RULED_FIRST_DAY,
  RULED_LAST_DAY,
} from "./restDays";

// Calendar screens project series whose current due date can lie years before the window. Walking
// every occurrence of that history one by one was most of the cost of a projection, so the first
// occurrence that reaches the window is computed directly wherever a rule allows it:
// - working days: the occurrences are the working days themselves, so they are counted;
// - equal steps of days or weeks: plain division;
// - steps of months or years, once the day of month is one no month is shorter than: from then on
//   no step clamps the day, so the steps are equal in months;
// - steps of days or weeks moved on to a working day: outside the stretch the holiday tables rule
//   only weekends rest, so the next date depends on the weekday alone and the dates repeat once a
//   weekday comes round again; whole such periods are skipped;
// - any step moved on to a working day, inside the stretch: the next date depends on the date
//   alone, so the dates reached after 1, 2, 4, … steps from each day of the stretch are tabled
//   once per step size and the walk crosses the stretch in as many jumps as the count has bits.
// Every shortcut honours the occurrence bound, the end count and the last start, so the result is
// always what stepping one occurrence at a time reaches, or none when that walk ends first.

/** One occurrence of a series: its first day (a calendar day number) and its index. */
export interface SeriesPosition {
  day: number;
  index: number;
}

/** Where a series ends: the last index that may exist and the last day an occurrence may start. */
export interface SeriesBounds {
  lastIndex: number;
  lastStart: number;
}

/** The occurrence on `day` with `index`, or null when the series ends before reaching it. */
function within(day: number, index: number, bounds: SeriesBounds): SeriesPosition | null {
  return index > bounds.lastIndex || day > bounds.lastStart ? null : { day, index };
}

/** Days of each step when the rule always steps the same number of days, else 0. */
function equalStepDays(rule: RepeatRule): number {
  switch (rule.type) {
    case "DAILY":
      return 1;
    case "WEEKLY":
      return 7;
    case "CUSTOM":
    case "CROSS_DAY_SMART":
    case "CROSS_DAY_CUSTOM":
      if (rule.skipLegalHolidays) return 0;
      return rule.unit === "DAY" ? rule.interval : rule.unit === "WEEK" ? 7 * rule.interval : 0;
    default:
      return 0;
  }
}

/** Months of each step when the rule steps whole months or years without moving the day, else 0. */
function monthStep(rule: RepeatRule): number {
  switch (rule.type) {
    case "MONTHLY":
      return 1;
    case "YEARLY":
      return 12;
    case "CROSS_DAY_SMART":
    case "CROSS_DAY_CUSTOM":
      if (rule.skipLegalHolidays) return 0;
      return rule.unit === "MONTH" ? rule.interval : rule.unit === "YEAR" ? 12 * rule.interval : 0;
    default:
      return 0;
  }
}

/** Whether the rule steps days or weeks and then moves on to a working day. */
function skipsToWorkdays(rule: RepeatRule): boolean {
  return rule.skipLegalHolidays && (rule.unit === "DAY" || rule.unit === "WEEK");
}

/** A working-day series: after `from`, every working day is an occurrence. */
function seekWorkday(
  from: SeriesPosition,
  target: number,
  bounds: SeriesBounds,
): SeriesPosition | null {
  const day = nextWorkdayOrSameNumber(target);
  return within(day, from.index + countWorkdaysNumber(from.day + 1, day), bounds);
}

function seekEqualSteps(
  from: SeriesPosition,
  stepDays: number,
  target: number,
  bounds: SeriesBounds,
): SeriesPosition | null {
  const steps = Math.ceil((target - from.day) / stepDays);
  return within(from.day + steps * stepDays, from.index + steps, bounds);
}

/** Moves `position` on by one occurrence; false when the series ends there. */
function step(rule: RepeatRule, position: SeriesPosition, bounds: SeriesBounds): boolean {
  if (position.index >= bounds.lastIndex) return false;
  const next = nextRuleDayNumber(rule, position.day, position.index);
  if (next === null || next <= position.day || next > bounds.lastStart) return false;
  position.day = next;
  position.index += 1;
  return true;
}

function seekByMonths(
  rule: RepeatRule,
  from: SeriesPosition,
  months: number,
  target: number,
  bounds: SeriesBounds,
): SeriesPosition | null {
  const position: SeriesPosition = { day: from.day, index: from.index };
  for (;;) {
    const { y, m, d } = fromDayNumber(position.day);
    // Every month has at least 28 days: from here on no step clamps the day.
    if (d <= 28) {
      const aim = fromDayNumber(target);
      // The first month on whose day `d` the target is reached.
      const firstMonth = aim.y * 12 + aim.m - 1 + (d >= aim.d ? 0 : 1);
      const steps = Math.ceil((firstMonth - (y * 12 + m - 1)) / months);
      const landing = y * 12 + m - 1 + steps * months;
      const year = Math.floor(landing / 12);
      const day = dayNumber({ y: year, m: landing - year * 12 + 1, d });
      return within(day, position.index + steps, bounds);
    }
    if (!step(rule, position, bounds)) return null;
    if (position.day >= target) return position;
  }
}

/** Marks a table entry from which the steps leave the stretch or the series cannot go on. */
const NO_JUMP = -1;

/**
 * `levels[k][day - RULED_FIRST_DAY]`: the first day of the occurrence 2^k steps after the one
 * on `day`. A day past the stretch appears only as the last landing of a jump.
 */
type StretchJumps = readonly Int32Array[];

// By step size: the unit's number times a thousand plus the interval.
const stretchJumpTables = new Map<number, StretchJumps>();
const UNIT_NUMBERS = { DAY: 0, WEEK: 1, MONTH: 2, YEAR: 3 } as const;
/** Step sizes are few in practice; a document with many more only rebuilds its tables. */
const MAX_STRETCH_JUMP_TABLES = 64;

/**
 * Whether the next date depends on the date alone, not on the occurrence's index: true of every
 * rule that moves on to a working day, since each steps a fixed count of units.
 */
function stepsByDateAlone(rule: RepeatRule): boolean {
  return rule.skipLegalHolidays;
}

function stretchJumps(rule: RepeatRule): StretchJumps {
  const key = UNIT_NUMBERS[rule.unit] * 1000 + rule.interval;
  const known = stretchJumpTables.get(key);
  if (known !== undefined) return known;
  const length = RULED_LAST_DAY - RULED_FIRST_DAY + 1;
  const first = new Int32Array(length);
  for (let offset = 0; offset < length; offset += 1) {
    const day = RULED_FIRST_DAY + offset;
    const next = nextRuleDayNumber(rule, day, 0);
    first[offset] = next === null || next <= day ? NO_JUMP : next;
  }
  const levels = [first];
  for (;;) {
    const previous = levels[levels.length - 1];
    const doubled = new Int32Array(length);
    let any = false;
    for (let offset = 0; offset < length; offset += 1) {
      const half = previous[offset];
      const landing =
        half === NO_JUMP || half > RULED_LAST_DAY ? NO_JUMP : previous[half - RULED_FIRST_DAY];
      doubled[offset] = landing;
      if (landing !== NO_JUMP) any = true;
    }
    if (!any) break;
    levels.push(doubled);
  }
  if (stretchJumpTables.size >= MAX_STRETCH_JUMP_TABLES) stretchJumpTables.clear();
  stretchJumpTables.set(key, levels);
  return levels;
}

/**
 * Moves `position`, a day inside the stretch, on by as many occurrences as stay before `target`:
 * the step-by-step walk passes each of them. A jump past the end of the series needs no care:
 * the next step finds it ended.
 */
function jumpThroughStretch(jumps: StretchJumps, position: SeriesPosition, target: number): void {
  for (let level = jumps.length - 1; level >= 0; level -= 1) {
    if (position.day > RULED_LAST_DAY) return;
    const landing = jumps[level][position.day - RULED_FIRST_DAY];
    if (landing !== NO_JUMP && landing < target) {
      position.day = landing;
      position.index += 2 ** level;
    }
  }
}

/**
 * The walk for every other rule. A rule that moves on to working days skips whole periods of
 * its dates outside the ruled stretch and jumps through it.
 */
function walkTo(
  rule: RepeatRule,
  from: SeriesPosition,
  target: number,
  bounds: SeriesBounds,
): SeriesPosition | null {
  const position: SeriesPosition = { day: from.day, index: from.index };
  // The last occurrence seen on each weekday, on the current side of the ruled stretch.
  const seenDays = skipsToWorkdays(rule) ? new Array<number>(7).fill(Number.NaN) : null;
  const seenIndexes = seenDays === null ? null : [0, 0, 0, 0, 0, 0, 0];
  let seenBefore = position.day < RULED_FIRST_DAY;
  const jumps = stepsByDateAlone(rule) && target > RULED_FIRST_DAY ? stretchJumps(rule) : null;
  while (position.day < target) {
    if (jumps !== null && position.day >= RULED_FIRST_DAY && position.day <= RULED_LAST_DAY) {
      jumpThroughStretch(jumps, position, target);
    }
    const { day, index } = position;
    const before = day < RULED_FIRST_DAY;
    if (seenDays !== null && seenIndexes !== null && (before || day > RULED_LAST_DAY)) {
      if (before !== seenBefore) {
        seenDays.fill(Number.NaN);
        seenBefore = before;
      }
      const weekday = isoDayOfDayNumber(day) - 1;
      const periodDays = day - seenDays[weekday];
      if (periodDays > 0) {
        // Each step reads the working days up to the date it lands on and no further, so
        // periods that end before the ruled stretch begins follow weekends alone. A skip past
        // the end of the series needs no care: the next step finds it ended.
        const limit = before ? Math.min(target, RULED_FIRST_DAY) : target;
        const periods = Math.max(0, Math.floor((limit - 1 - day) / periodDays));
        position.day += periods * periodDays;
        position.index += periods * (index - seenIndexes[weekday]);
      }
      seenDays[weekday] = position.day;
      seenIndexes[weekday] = position.index;
    }
    if (!step(rule, position, bounds)) return null;
  }
  return position;
}

/**
 * The first occurrence that starts on or after `target`, reached from the occurrence `from`,
 * which starts before it; null when the series ends before reaching it.
 */
export function seekOccurrence(
  rule: RepeatRule,
  from: SeriesPosition,
  target: number,
  bounds: SeriesBounds,
): SeriesPosition | null {
  if (rule.type === "WORKDAY") return seekWorkday(from, target, bounds);
  const stepDays = equalStepDays(rule);
  if (stepDays > 0) return seekEqualSteps(from, stepDays, target, bounds);
  const months = monthStep(rule);
  if (months > 0) return seekByMonths(rule, from, months, target, bounds);
  return walkTo(rule, from, target, bounds);
}
