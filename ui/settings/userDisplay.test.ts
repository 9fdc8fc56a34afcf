import { describe, expect, it } from "vitest";
import { resolveAvatarUrl, userDisplayName, userInitial } from "./userDisplay";

const BASE = "https://api.example.com/v1/";

describe("resolveAvatarUrl", () => {
  it.each([
    ["https://cdn.example.com/a.png", "https://cdn.example.com/a.png"],
    ["http://cdn.example.com/a.png", "http://cdn.example.com/a.png"],
    ["HTTPS://cdn.example.com/a.png", "HTTPS://cdn.example.com/a.png"],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["blob:https://app/1234", "blob:https://app/1234"],
    // relative addresses belong to the service, leading slashes or not
    ["uploads/a.png", "https://api.example.com/v1/uploads/a.png"],
    ["/uploads/a.png", "https://api.example.com/v1/uploads/a.png"],
    ["///uploads/a.png", "https://api.example.com/v1/uploads/a.png"],
    // service data must not reach local files or run anything
    ["file:///home/user/.ssh/id_rsa", ""],
    ["data:text/html,<script>alert(1)</script>", ""],
    ["javascript:alert(1)", ""],
    ["", ""],
  ])("%j becomes %j", (value, expected) => {
    expect(resolveAvatarUrl({ avatar: value }, BASE)).toBe(expected);
  });

  it("takes the first avatar field present", () => {
    expect(resolveAvatarUrl({ avatar: " ", photoUrl: "https://x/p.png", avatar_url: "https://x/a.png" }, BASE)).toBe(
      "https://x/a.png",
    );
    expect(resolveAvatarUrl({ profileImageUrl: "https://x/p.png" }, BASE)).toBe("https://x/p.png");
    expect(resolveAvatarUrl(null, BASE)).toBe("");
  });
});

describe("user texts", () => {
  it.each([
    [{ nickname: "lan", email: "z@x.com" }, "L"],
    [{ nickname: " ", email: "zoe@x.com" }, "Z"],
    [{ nickname: "澜刻" }, "澜"],
    [{ nickname: "😀smile" }, "😀"],
    [{}, "U"],
    [null, "U"],
  ])("initial of %j is %s", (user, initial) => {
    expect(userInitial(user)).toBe(initial);
  });

  it.each([
    [{ nickname: "小澜", name: "n", username: "u" }, "小澜"],
    [{ name: "名字", username: "u" }, "名字"],
    [{ username: "user1" }, "user1"],
    [{ email: "a@b.c" }, "澜刻用户"],
  ])("display name of %j is %s", (user, name) => {
    expect(userDisplayName(user)).toBe(name);
  });
});
