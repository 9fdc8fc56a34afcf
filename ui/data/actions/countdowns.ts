import type { Countdown } from "../../model/entities";
import { isGone } from "../../model/status";
import { changed, findById, touched, type ActionContext, type ActionOutcome } from "./effect";
import { savedRecord } from "./saved";

export function saveCountdown(ctx: ActionContext, given: Countdown): ActionOutcome {
  if (!given) return null;
  const countdown = savedRecord(ctx, ctx.data.countdowns, given);
  return {
    changes: [changed("countdowns", [countdown])],
    success: "倒数日已保存",
  };
}

export function deleteCountdown(ctx: ActionContext, given: Pick<Countdown, "id">): ActionOutcome {
  const stored = findById(ctx.data.countdowns, given?.id);
  if (!stored || isGone(stored)) return null;
  const countdown = touched(stored, { status: "deleted" }, ctx.now);
  return {
    changes: [changed("countdowns", [countdown])],
    success: "倒数日已删除",
  };
}
