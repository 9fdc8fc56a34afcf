import { dateKey } from "../../schedule/dates";
import { allowsDecimalCompletion, readAmount, recordTypeOf } from "../../plans/planFields";
import { sumAmountsByDate } from "../../plans/planMonth";
import { activePlanRecords } from "../../plans/planProgress";
import type { Goal, Plan, PlanCompletionRecord, PlanGroup, TaskItem } from "../../model/entities";
import { sortOrderOf } from "../../model/listContents";
import { isGone, upperText } from "../../model/status";
import {
  changed,
  findById,
  nextSortOrder,
  touched,
  type ActionContext,
  type ActionOutcome,
  type DataActionPlan,
} from "./effect";
import { savedRecord } from "./saved";

// Goals, plan groups, plans and their check-ins.

/** Sums of one-decimal amounts, without the binary noise of repeated addition. */
function cleanSum(value: number): number {
  return Math.round(value * 1e6) / 1e6;
}

/**
 * The plan with its cached totals recomputed from its records that count: today's total is the
 * sum of amounts dated today, the total the sum of all.
 */
export function withPlanCompletionCounts<T extends Plan>(
  plan: T,
  records: readonly PlanCompletionRecord[],
  today: string,
): T {
  const counting = activePlanRecords(records, plan.id);
  const total = counting.reduce((sum, record) => sum + readAmount(record.completed_amount), 0);
  return {
    ...plan,
    today_completed_count: cleanSum(sumAmountsByDate(counting).get(today) ?? 0),
    total_completed_count: cleanSum(total),
  };
}

/** The plan's records with one record replaced or added, as the totals must see them. */
function recordsWith(records: readonly PlanCompletionRecord[], record: PlanCompletionRecord): PlanCompletionRecord[] {
  const others = records.filter((candidate) => candidate?.id !== record.id);
  return [record, ...others];
}

export function saveGoal(ctx: ActionContext, given: Goal): ActionOutcome {
  if (!given) return null;
  const goal = savedRecord(ctx, ctx.data.goals, given);
  return { changes: [changed("goals", [goal])], success: "目标已保存" };
}

export function createPlanGroup(ctx: ActionContext, listId: string, name: string): ActionOutcome {
  const trimmed = typeof name === "string" ? name.trim() : "";
  if (trimmed === "" || !listId) return null;
  const { data, now } = ctx;
  const stamp = { status: "active", created_at: now, updated_at: now };
  const liveGroups = data.plan_groups.filter((group) => group?.task_list_id === listId && !isGone(group));
  const group: PlanGroup = {
    id: ctx.newId(),
    task_list_id: listId,
    name: trimmed,
    sort_order: nextSortOrder(liveGroups.map(sortOrderOf)),
    ...stamp,
  };
  const liveItems = data.task_items.filter((item) => item?.task_list_id === listId && !isGone(item));
  const item: TaskItem = {
    id: ctx.newId(),
    task_list_id: listId,
    type: "GOAL_PLAN_GROUP",
    entity_id: group.id,
    sort_order: nextSortOrder(liveItems.map(sortOrderOf)),
    is_visible: true,
    is_expanded: true,
    ...stamp,
  };
  return {
    changes: [changed("plan_groups", [group]), changed("task_items", [item])],
    // The group reaches the service before the placement that shows it.
    calls: ["goal", "sync"],
    success: "计划组已创建",
  };
}

export function renamePlanGroup(ctx: ActionContext, given: Pick<PlanGroup, "id">, name: string): ActionOutcome {
  const stored = findById(ctx.data.plan_groups, given?.id);
  const trimmed = typeof name === "string" ? name.trim() : "";
  if (!stored || isGone(stored) || trimmed === "") return null;
  const group = touched(stored, { name: trimmed }, ctx.now);
  return { changes: [changed("plan_groups", [group])] };
}

/** The group, its plans and its placements go to the trash together. */
export function deletePlanGroup(ctx: ActionContext, given: Pick<PlanGroup, "id">): ActionOutcome {
  const stored = findById(ctx.data.plan_groups, given?.id);
  if (!stored || isGone(stored)) return null;
  const { data, now } = ctx;
  const deleted = { status: "deleted" };
  const group = touched(stored, deleted, now);
  const plans = data.plans
    .filter((plan) => plan?.plan_group_id === stored.id && !isGone(plan))
    .map((plan) => touched(plan, deleted, now));
  const items = data.task_items
    .filter((item) => item?.entity_id === stored.id && upperText(item.type) === "GOAL_PLAN_GROUP" && !isGone(item))
    .map((item) => touched(item, deleted, now));
  return {
    changes: [changed("plan_groups", [group]), changed("plans", plans), changed("task_items", items)],
    // The group and its plans go before their placements.
    calls: items.length > 0 ? ["goal", "sync"] : ["goal"],
    success: "计划组已删除",
  };
}

export function savePlan(ctx: ActionContext, given: Plan): ActionOutcome {
  if (!given) return null;
  const plan = savedRecord(ctx, ctx.data.plans, given);
  return { changes: [changed("plans", [plan])], success: "计划已保存" };
}

function livePlan(ctx: ActionContext, id: unknown): Plan | undefined {
  const stored = findById(ctx.data.plans, id);
  return stored && !isGone(stored) ? stored : undefined;
}

export function deletePlan(ctx: ActionContext, given: Pick<Plan, "id">): ActionOutcome {
  const stored = livePlan(ctx, given?.id);
  if (!stored) return null;
  const plan = touched(stored, { status: "deleted" }, ctx.now);
  return { changes: [changed("plans", [plan])], success: "计划已删除" };
}

export function setPlanCompleted(ctx: ActionContext, given: Pick<Plan, "id">, done: boolean): ActionOutcome {
  const stored = livePlan(ctx, given?.id);
  if (!stored) return null;
  const plan = touched(stored, { status: done ? "completed" : "active" }, ctx.now);
  return {
    changes: [changed("plans", [plan])],
    success: done ? "计划已完成" : "计划已恢复",
  };
}

/**
 * A check-in of the amount for today. The plan's cached totals are recomputed from its records
 * rather than grown: a today's total cached yesterday must not carry over into today.
 */
export function checkInPlan(ctx: ActionContext, given: Pick<Plan, "id">, amount: number): ActionOutcome {
  const stored = livePlan(ctx, given?.id);
  if (!stored || typeof amount !== "number" || !Number.isFinite(amount) || amount <= 0) return null;
  const today = dateKey(ctx.now);
  const draft: PlanCompletionRecord = {
    id: ctx.newId(),
    plan_id: stored.id,
    date: today,
    completed_amount: amount,
    total_amount_at_time: 0,
    target_amount: readAmount(stored.target_amount),
    record_type: recordTypeOf(stored),
    note: "",
    focus_session_id: null,
    event_record_id: null,
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
  const plan = touched(withPlanCompletionCounts(stored, recordsWith(ctx.data.plan_completion_records, draft), today), {}, ctx.now);
  const record: PlanCompletionRecord = { ...draft, total_amount_at_time: plan.total_completed_count };
  return {
    changes: [changed("plans", [plan]), changed("plan_completion_records", [record])],
    success: "记录成功",
  };
}

/** A date argument as a date key: keys stay as they are, anything else is read as a time. */
function dateArgumentKey(value: unknown): string {
  if (typeof value === "string" && /^\d{4}-\d{2}-\d{2}$/.test(value.trim())) return value.trim();
  return dateKey(value);
}

/** The record and, when its plan still exists, the plan with its totals recomputed. */
function completionPlan(
  ctx: ActionContext,
  record: PlanCompletionRecord,
  success: string,
): DataActionPlan {
  const stored = findById(ctx.data.plans, record.plan_id);
  const records = recordsWith(ctx.data.plan_completion_records, record);
  const plan = stored ? touched(withPlanCompletionCounts(stored, records, dateKey(ctx.now)), {}, ctx.now) : undefined;
  const saved = plan && !isGone(record) ? { ...record, total_amount_at_time: plan.total_completed_count } : record;
  return {
    changes: [...(plan ? [changed("plans", [plan])] : []), changed("plan_completion_records", [saved])],
    success,
  };
}

/**
 * An edited check-in: the amount rounded as the plan allows (one decimal, else whole), the new
 * date, and the totals of the plan recomputed.
 */
export function updatePlanCompletionRecord(
  ctx: ActionContext,
  given: Pick<PlanCompletionRecord, "id">,
  amount: number,
  date: unknown,
): ActionOutcome {
  const stored = findById(ctx.data.plan_completion_records, given?.id);
  if (!stored || isGone(stored)) return null;
  const plan = findById(ctx.data.plans, stored.plan_id);
  const value = Number(amount);
  const rounded = plan && allowsDecimalCompletion(plan) ? Math.round(value * 10) / 10 : Math.round(value);
  if (!Number.isFinite(rounded) || rounded <= 0) return null;
  const key = dateArgumentKey(date);
  if (key === "") return null;
  const record = touched(stored, { date: key, completed_amount: rounded }, ctx.now);
  return completionPlan(ctx, record, "记录已更新");
}

export function deletePlanCompletionRecord(ctx: ActionContext, given: Pick<PlanCompletionRecord, "id">): ActionOutcome {
  const stored = findById(ctx.data.plan_completion_records, given?.id);
  if (!stored || isGone(stored)) return null;
  return completionPlan(ctx, touched(stored, { status: "deleted" }, ctx.now), "记录已删除");
}
