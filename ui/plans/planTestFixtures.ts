import type { Plan, PlanCompletionRecord } from "../model/entities";
import { parseYmd, toTime, type Ymd } from "../schedule/dates";

// Small builders for the plan engine's tests; dates are written as "YYYY-MM-DD".

export function day(key: string): Ymd {
  const date = parseYmd(key);
  if (!date) throw new Error(`not a date: ${key}`);
  return date;
}

/** Local midnight of a date key, as plans store their dates. */
export function at(key: string): number {
  return toTime(day(key));
}

export function makePlan(fields: Partial<Plan> = {}): Plan {
  return {
    id: "plan-1",
    date_type: "NO_DATE",
    repeat_type: "DAILY",
    record_type: "CHECK_IN",
    has_target_amount: true,
    target_amount: 1,
    created_at: at("2025-01-01"),
    ...fields,
  };
}

/** A plan over a date range; `start` and `end` are date keys. */
export function rangePlan(start: string, end: string, fields: Partial<Plan> = {}): Plan {
  return makePlan({ date_type: "DATE_RANGE", start_date: at(start), end_date: at(end), ...fields });
}

export function singleDayPlan(start: string, fields: Partial<Plan> = {}): Plan {
  const date = at(start);
  return makePlan({ date_type: "SINGLE_DAY", start_date: date, end_date: date, ...fields });
}

export function checkIns(
  entries: [date: string, amount: number][],
  planId = "plan-1",
): PlanCompletionRecord[] {
  return entries.map(([date, amount], index) => ({
    id: `record-${index}`,
    plan_id: planId,
    date,
    completed_amount: amount,
    status: "active",
  }));
}

/** Deterministic numbers in [0, 1) so a failing case can be replayed. */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
