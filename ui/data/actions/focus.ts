import type { FocusSession } from "../../model/entities";
import { isGone } from "../../model/status";
import { changed, findById, touched, type ActionContext, type ActionOutcome } from "./effect";
import { savedRecord } from "./saved";

/** A finished or edited focus session (from the Focus page or handed over by the tray). */
export function saveFocusSession(ctx: ActionContext, given: FocusSession): ActionOutcome {
  if (!given) return null;
  const isEdit = findById(ctx.data.focus_sessions, given.id) !== undefined;
  const session = savedRecord(ctx, ctx.data.focus_sessions, given);
  return {
    changes: [changed("focus_sessions", [session])],
    success: isEdit ? "专注记录已更新" : "专注记录已保存",
    busy: true,
  };
}

export function deleteFocusSession(ctx: ActionContext, given: Pick<FocusSession, "id">): ActionOutcome {
  const stored = findById(ctx.data.focus_sessions, given?.id);
  if (!stored || isGone(stored)) return null;
  const session = touched(stored, { status: "deleted" }, ctx.now);
  return {
    changes: [changed("focus_sessions", [session])],
    success: "专注记录已删除",
    busy: true,
  };
}
