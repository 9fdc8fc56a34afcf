import type { FocusSession, Plan } from "../model/entities";
import { isActiveFocusSession, upperText } from "../model/status";
import { DAY_MS, toTime } from "../schedule/dates";
import { timestamp } from "../model/time";
import {
  endDateOf,
  isLinkedType,
  readAmount,
  readText,
  recordTypeOf,
  startDateOf,
} from "./planFields";

// Focus time that belongs to a plan: sessions of the entity a linked plan follows, or sessions
// timed on the plan itself.

export type FocusScopeKind = "plan" | "event_item" | "todo";

export interface LinkedFocusStatsScope {
  entityId: string;
  kind: FocusScopeKind;
  /** Inclusive bounds on the session's start time; null for no bound. */
  startAt: number | null;
  endAt: number | null;
}

export function resolveLinkedFocusStatsScope(plan: Plan): LinkedFocusStatsScope {
  const linkedId = readText(plan.linked_entity_id).trim();
  if (!isLinkedType(plan) || linkedId === "") {
    return { entityId: plan.id, kind: "plan", startAt: null, endAt: null };
  }
  let startAt: number | null;
  if (upperText(plan.linked_stats_mode) === "INCLUDE_HISTORY") {
    const start = startDateOf(plan);
    startAt = start ? toTime(start) : null;
  } else {
    // Without history only what happened since the plan began tracking counts.
    startAt = timestamp(plan.linked_stats_start_at) || timestamp(plan.created_at) || null;
  }
  const end = endDateOf(plan);
  return {
    entityId: linkedId,
    kind: recordTypeOf(plan) === "LINKED_TODO" ? "todo" : "event_item",
    startAt,
    endAt: end ? toTime(end) + DAY_MS - 1 : null,
  };
}

function sessionKind(session: FocusSession): string {
  return readText(session.entity_type).trim().toLowerCase() || "event_item";
}

function matchesScope(session: FocusSession, scope: LinkedFocusStatsScope): boolean {
  const entityId = readText(session.entity_id) || readText(session.focus_item_id);
  if (entityId !== scope.entityId) return false;
  const kind = sessionKind(session);
  const byFocusItem = session.focus_item_id === scope.entityId;
  switch (scope.kind) {
    case "plan":
      return kind === "plan" || byFocusItem;
    case "event_item":
      return kind === "event_item" || kind === "event" || byFocusItem;
    default:
      return kind === "todo";
  }
}

export interface PlanFocusSummary {
  sessionCount: number;
  totalMinutes: number;
  /** Abandoned sessions are not recorded, so this stays 0. */
  abandonedCount: number;
}

export function calculatePlanFocusSummary(
  plan: Plan,
  sessions: readonly FocusSession[],
): PlanFocusSummary {
  const scope = resolveLinkedFocusStatsScope(plan);
  let sessionCount = 0;
  let seconds = 0;
  for (const session of sessions) {
    if (!isActiveFocusSession(session) || !matchesScope(session, scope)) continue;
    const start = timestamp(session.start_time);
    if (scope.startAt !== null && start < scope.startAt) continue;
    if (scope.endAt !== null && start > scope.endAt) continue;
    sessionCount += 1;
    seconds += readAmount(session.duration);
  }
  return { sessionCount, totalMinutes: Math.round(seconds / 60), abandonedCount: 0 };
}

/** "45分钟", "1小时5分钟". */
export function formatFocusStatsDuration(minutes: number): string {
  const whole = Number.isFinite(minutes) ? Math.max(0, Math.round(minutes)) : 0;
  if (whole < 60) return `${whole}分钟`;
  return `${Math.floor(whole / 60)}小时${whole % 60}分钟`;
}
