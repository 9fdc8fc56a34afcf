import type { EntityRecord } from "../../model/entities";
import { findById, type ActionContext } from "./effect";

/**
 * A record saved whole from its dialog: laid over the stored record of its id, or new (with an
 * id when the dialog gave none) and then placed first. Its creation time never moves.
 */
export function savedRecord<T extends EntityRecord>(ctx: ActionContext, collection: readonly T[], given: T): T {
  const stored = findById(collection, given.id);
  const id = typeof given.id === "string" && given.id !== "" ? given.id : ctx.newId();
  return {
    ...stored,
    ...given,
    id,
    created_at: stored?.created_at ?? ctx.now,
    updated_at: ctx.now,
  } as T;
}
