import type { WaterGoal, WaterRecord, WeightGoal, WeightRecord } from "../../model/entities";
import { isGone } from "../../model/status";
import {
  changed,
  findById,
  touched,
  type ActionContext,
  type ActionOutcome,
} from "./effect";
import { savedRecord } from "./saved";

// The water and weight cards of normal lists and their records.

function positive(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) && number > 0 ? number : null;
}

export function saveWaterGoal(ctx: ActionContext, given: WaterGoal): ActionOutcome {
  if (!given) return null;
  const card = savedRecord(ctx, ctx.data.water_goals, given);
  return {
    changes: [changed("water_goals", [card])],
    success: "喝水目标已保存",
  };
}

/** The card and its records go to the trash together. */
export function deleteWaterGoal(ctx: ActionContext, given: Pick<WaterGoal, "id">): ActionOutcome {
  const stored = findById(ctx.data.water_goals, given?.id);
  if (!stored || isGone(stored)) return null;
  const deleted = { status: "deleted" };
  const card = touched(stored, deleted, ctx.now);
  const records = ctx.data.water_records
    .filter((record) => record?.water_goal_id === stored.id && !isGone(record))
    .map((record) => touched(record, deleted, ctx.now));
  return {
    changes: [changed("water_goals", [card]), changed("water_records", records)],
    success: "喝水卡片已删除",
  };
}

/** A drink of the given millilitres, now. Amounts are whole millilitres. */
export function addWaterRecord(ctx: ActionContext, cardId: string, amount: number): ActionOutcome {
  const card = findById(ctx.data.water_goals, cardId);
  const millilitres = positive(amount);
  if (!card || isGone(card) || millilitres === null) return null;
  const record: WaterRecord = {
    id: ctx.newId(),
    water_goal_id: card.id,
    amount: Math.round(millilitres),
    record_time: ctx.now,
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
  return {
    changes: [changed("water_records", [record])],
    success: `已记录 ${record.amount}ml`,
  };
}

export function saveWeightGoal(ctx: ActionContext, given: WeightGoal): ActionOutcome {
  if (!given) return null;
  const card = savedRecord(ctx, ctx.data.weight_goals, given);
  return {
    changes: [changed("weight_goals", [card])],
    success: "体重目标已保存",
  };
}

export function deleteWeightGoal(ctx: ActionContext, given: Pick<WeightGoal, "id">): ActionOutcome {
  const stored = findById(ctx.data.weight_goals, given?.id);
  if (!stored || isGone(stored)) return null;
  const deleted = { status: "deleted" };
  const card = touched(stored, deleted, ctx.now);
  const records = ctx.data.weight_records
    .filter((record) => record?.weight_goal_id === stored.id && !isGone(record))
    .map((record) => touched(record, deleted, ctx.now));
  return {
    changes: [changed("weight_goals", [card]), changed("weight_records", records)],
    success: "体重卡片已删除",
  };
}

/** A weighing in kilograms, now, without a photo. */
export function addWeightRecord(ctx: ActionContext, cardId: string, weight: number): ActionOutcome {
  const card = findById(ctx.data.weight_goals, cardId);
  const kilograms = positive(weight);
  if (!card || isGone(card) || kilograms === null) return null;
  const record: WeightRecord = {
    id: ctx.newId(),
    weight_goal_id: card.id,
    weight: kilograms,
    record_time: ctx.now,
    photo_file_name: null,
    status: "active",
    created_at: ctx.now,
    updated_at: ctx.now,
  };
  return {
    changes: [changed("weight_records", [record])],
    success: `已记录 ${kilograms}kg`,
  };
}
