import { describe, expect, it } from "vitest";
import { deleteCountdown, saveCountdown } from "./countdowns";
import { NOW, EARLIER, changesOf, context, doc, planOf } from "./testFixtures";
import { planUploads } from "./effect";

describe("countdowns", () => {
  const data = doc({ countdowns: [{ id: "c", title: "生日", created_at: EARLIER, lunar_month: 3 }] });

  it("saves over the stored card through the countdown upload", () => {
    const plan = planOf(saveCountdown(context(data), { id: "c", title: "纪念日" }));
    expect(changesOf(plan, "countdowns")).toEqual([{ id: "c", title: "纪念日", lunar_month: 3, created_at: EARLIER, updated_at: NOW }]);
    expect(planUploads(plan)).toEqual([{ call: "uploadCountdowns", body: changesOf(plan, "countdowns") }]);
    expect(plan.success).toBe("倒数日已保存");
  });

  it("trashes a card once", () => {
    const plan = planOf(deleteCountdown(context(data), { id: "c" }));
    expect(changesOf(plan, "countdowns")).toMatchObject([{ status: "deleted" }]);
    expect(plan.success).toBe("倒数日已删除");
    const trashed = doc({ countdowns: changesOf(plan, "countdowns") });
    expect(deleteCountdown(context(trashed), { id: "c" })).toBeNull();
  });
});
