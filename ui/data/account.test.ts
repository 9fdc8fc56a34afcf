import { describe, expect, it } from "vitest";
import { userAvatarValue, userStorageId, type UserProfile } from "./account";

describe("userStorageId", () => {
  it.each<[string, UserProfile | null | undefined, string]>([
    ["id", { id: " u-1 ", uid: "x", email: "a@b.c" }, "u-1"],
    ["user_id", { user_id: "u-2" }, "u-2"],
    ["userId", { userId: "u-3" }, "u-3"],
    ["userid", { userid: "u-4" }, "u-4"],
    ["numeric id", { id: 42 }, "42"],
    ["blank id falls through to the next spelling", { id: "  ", userId: "u-5" }, "u-5"],
    ["uid", { uid: " 9001 ", email: "a@b.c" }, "uid:9001"],
    ["e-mail with blanks and capitals", { email: "  Someone@Example.COM " }, "email:someone@example.com"],
    ["blank everything", { id: "", uid: " ", email: "" }, "anonymous"],
    ["an empty user", {}, "anonymous"],
    ["no user", undefined, "anonymous"],
  ])("%s", (_label, user, expected) => {
    expect(userStorageId(user)).toBe(expected);
  });
});

describe("userAvatarValue", () => {
  it("takes the first avatar field present", () => {
    expect(userAvatarValue({ avatar: "", avatarUrl: "a.png", photo_url: "b.png" })).toBe("a.png");
    expect(userAvatarValue({ photoUrl: "c.png" })).toBe("c.png");
    expect(userAvatarValue({})).toBe("");
  });
});
