import { describe, expect, it } from "vitest";
import { deleteFocusSession, saveFocusSession } from "./focus";
import { NOW, EARLIER, changesOf, context, doc, planOf, uploadShape } from "./testFixtures";

describe("focus sessions", () => {
  const data = doc({ focus_sessions: [{ id: "s", duration: 1500, mood: "normal", created_at: EARLIER }] });

  it.each([
    ["an edited session keeps its creation time", { id: "s", mood: "focused" }, "专注记录已更新", EARLIER],
    ["a new session is stamped now", { id: "new", duration: 600 }, "专注记录已保存", NOW],
  ])("%s", (_, session, success, createdAt) => {
    const plan = planOf(saveFocusSession(context(data), session));
    expect(changesOf(plan, "focus_sessions")[0]).toMatchObject({ ...session, created_at: createdAt, updated_at: NOW });
    expect(uploadShape(plan)).toEqual(["uploadSync:focus_sessions"]);
    expect(plan).toMatchObject({ success, busy: true });
  });

  it("keeps the stored fields the edit leaves out, and trashes on delete", () => {
    expect(changesOf(planOf(saveFocusSession(context(data), { id: "s", notes: "好" })), "focus_sessions")[0]).toMatchObject({
      duration: 1500,
      notes: "好",
    });
    const deleted = planOf(deleteFocusSession(context(data), { id: "s" }));
    expect(changesOf(deleted, "focus_sessions")).toMatchObject([{ id: "s", status: "deleted" }]);
    expect(deleted.success).toBe("专注记录已删除");
  });
});
