import { describe, expect, it } from "vitest";
import { addWaterRecord, addWeightRecord, deleteWaterGoal, deleteWeightGoal, saveWaterGoal, saveWeightGoal } from "./health";
import { NOW, EARLIER, changesOf, context, doc, planOf, uploadShape } from "./testFixtures";

const data = doc({
  water_goals: [{ id: "w", card_title: "喝水", daily_goal: 1800, created_at: EARLIER }],
  water_records: [
    { id: "wr1", water_goal_id: "w", amount: 250 },
    { id: "wr2", water_goal_id: "w", amount: 100, status: "permanently_deleted" },
  ],
  weight_goals: [{ id: "k", card_title: "体重" }],
  weight_records: [{ id: "kr", weight_goal_id: "k", weight: 60 }],
});

describe("water and weight cards", () => {
  it.each([
    ["saveWaterGoal", () => saveWaterGoal(context(data), { id: "w", daily_goal: 2000 }), "water_goals", "uploadWaterData:water_goals", "喝水目标已保存"],
    ["saveWeightGoal", () => saveWeightGoal(context(data), { id: "k", height: 180 }), "weight_goals", "uploadWeightData:weight_goals", "体重目标已保存"],
  ] as const)("%s replaces the card, keeping its creation time", (_, run, key, upload, success) => {
    const plan = planOf(run());
    expect(changesOf(plan, key)[0]).toMatchObject({ updated_at: NOW });
    expect(uploadShape(plan)).toEqual([upload]);
    expect(plan.success).toBe(success);
  });

  it("a new card gets an id and the action's time", () => {
    const plan = planOf(saveWaterGoal(context(data), { id: "", card_title: "新" }));
    expect(changesOf(plan, "water_goals")[0]).toMatchObject({ id: "id-1", created_at: NOW, updated_at: NOW });
  });

  it("deleting a card trashes its live records with it", () => {
    const water = planOf(deleteWaterGoal(context(data), { id: "w" }));
    expect(changesOf(water, "water_records").map((record) => record.id)).toEqual(["wr1"]);
    expect(uploadShape(water)).toEqual(["uploadWaterData:water_goals,water_records"]);
    expect(water.success).toBe("喝水卡片已删除");
    const weight = planOf(deleteWeightGoal(context(data), { id: "k" }));
    expect(changesOf(weight, "weight_records")).toMatchObject([{ id: "kr", status: "deleted", updated_at: NOW }]);
    expect(weight.success).toBe("体重卡片已删除");
  });

  it("adds records of now and says what was recorded", () => {
    const water = planOf(addWaterRecord(context(data), "w", 250));
    expect(changesOf(water, "water_records")).toMatchObject([{ water_goal_id: "w", amount: 250, record_time: NOW, status: "active" }]);
    expect(water.success).toBe("已记录 250ml");
    const weight = planOf(addWeightRecord(context(data), "k", 61.5));
    expect(changesOf(weight, "weight_records")).toMatchObject([{ weight_goal_id: "k", weight: 61.5, photo_file_name: null }]);
    expect(uploadShape(weight)).toEqual(["uploadWeightData:weight_records"]);
    expect(weight.success).toBe("已记录 61.5kg");
  });

  it.each([
    ["a missing card", "nope", 100],
    ["no amount", "w", 0],
    ["a negative amount", "w", -5],
  ])("records nothing for %s", (_, card, amount) => {
    expect(addWaterRecord(context(data), card, amount)).toBeNull();
  });
});
