import type { EntityRecord, PlanGroup } from "../../model/entities";
import { taskListType } from "../../model/listContents";
import { isGone, upperText } from "../../model/status";
import { StatusPatchBuilder, lifecyclePatchPlan, lifecyclePatchSize } from "./lifecycle";
import { findById, type ActionContext, type ActionOutcome } from "./effect";

// Taking a list, plan group, plan or event out of the archive (abandoned, paused or completed,
// set by other clients or by completing a plan or archiving an event here) back to its active
// status, together with what hangs under it.

export const RESTORED_MESSAGE = "项目已恢复";
export const RESTORED_LOCALLY_MESSAGE = "已恢复到本地，稍后同步";

/** The archive rows of lists carry their kind: "normal_task_list", "todo_task_list", "goal_task_list". */
export function isArchivedListKind(kind: string): boolean {
  return typeof kind === "string" && kind.endsWith("task_list");
}

/** A record that is neither in the trash nor a tombstone. */
function live<T extends EntityRecord>(records: readonly T[], id: unknown): T | undefined {
  const stored = findById(records, id);
  return stored && !isGone(stored) ? stored : undefined;
}

/**
 * Restores one archive row. Children come back with their parent when they are archived or
 * already active; children in the trash stay there (they are restored from the trash on their
 * own) and tombstones are never touched.
 */
export function restoreArchivedItem(ctx: ActionContext, id: string, kind: string): ActionOutcome {
  const { data } = ctx;
  const patch = new StatusPatchBuilder(ctx.now);
  const restorePlansOf = (groups: readonly PlanGroup[]) => {
    const groupIds = new Set(groups.map((group) => group.id));
    patch.set(
      "plans",
      data.plans.filter((plan) => plan && groupIds.has(plan.plan_group_id as string) && !isGone(plan)),
      "active",
    );
  };

  if (isArchivedListKind(kind)) {
    const list = live(data.task_lists, id);
    if (!list) return null;
    patch.set("taskLists", [list], "active");
    patch.set("taskItems", data.task_items.filter((item) => item?.task_list_id === list.id && !isGone(item)), "active");
    if (taskListType(list) === "GOAL") {
      patch.set("goals", data.goals.filter((goal) => goal?.task_list_id === list.id && !isGone(goal)), "active");
      const groups = data.plan_groups.filter((group) => group?.task_list_id === list.id && !isGone(group));
      patch.set("planGroups", groups, "active");
      restorePlansOf(groups);
    }
  } else if (kind === "plan_group") {
    const group = live(data.plan_groups, id);
    if (!group) return null;
    patch.set("planGroups", [group], "active");
    restorePlansOf([group]);
    patch.set(
      "taskItems",
      data.task_items.filter(
        (item) => item?.entity_id === group.id && upperText(item.type) === "GOAL_PLAN_GROUP" && !isGone(item),
      ),
      "active",
    );
  } else if (kind === "plan") {
    const plan = live(data.plans, id);
    if (!plan) return null;
    patch.set("plans", [plan], "active");
  } else if (kind === "event") {
    const event = live(data.focus_items, id);
    if (!event) return null;
    patch.set("focusItems", [event], "normal");
    patch.set(
      "taskItems",
      data.task_items.filter(
        (item) => item?.entity_id === event.id && upperText(item.type) === "EVENT_ITEM" && !isGone(item),
      ),
      "active",
    );
  } else {
    return null;
  }

  const built = patch.build();
  if (lifecyclePatchSize(built) === 0) return null;
  return lifecyclePatchPlan(built, RESTORED_MESSAGE, RESTORED_LOCALLY_MESSAGE);
}
