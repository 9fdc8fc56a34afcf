import { describe, expect, it } from "vitest";
import { matchRoute, navPath, pathFromHash, resolveRoute, statsTabOfPath } from "./routes";

describe("resolveRoute", () => {
  it.each([
    // path, signed in, decision
    ["/app/today", true, { route: "today" }],
    ["/app/tasks", true, { route: "tasks" }],
    ["/app/stats", true, { route: "stats" }],
    ["/app/stats/focus", true, { route: "stats" }],
    ["/app/view", true, { route: "view" }],
    ["/app/focus/", true, { route: "focus" }],
    ["/login", false, { route: "login" }],
    // a signed-in user never sees the sign-in page
    ["/login", true, { redirect: "/app/today" }],
    // every page but the sign-in page needs an account
    ["/app/tasks", false, { redirect: "/login" }],
    ["/app/stats/focus", false, { redirect: "/login" }],
    // unknown paths go home, which for a signed-out visitor is the sign-in page, in one step
    ["/", true, { redirect: "/app/today" }],
    ["/index.html", true, { redirect: "/app/today" }],
    ["/app", true, { redirect: "/app/today" }],
    ["/app/todayx", true, { redirect: "/app/today" }],
    ["/app/tasks/extra", true, { redirect: "/app/today" }],
    ["/nowhere", false, { redirect: "/login" }],
  ] as const)("%s (signed in: %s)", (path, signedIn, decision) => {
    expect(resolveRoute(path, signedIn)).toEqual(decision);
  });

  it("lands on a page that itself needs no further redirect", () => {
    for (const path of ["/", "/x", "/login", "/app/view"]) {
      for (const signedIn of [true, false]) {
        const first = resolveRoute(path, signedIn);
        if ("redirect" in first) expect(resolveRoute(first.redirect, signedIn)).toHaveProperty("route");
      }
    }
  });
});

describe("paths", () => {
  it("opens the focus tab only under /app/stats/focus", () => {
    expect(statsTabOfPath("/app/stats/focus")).toBe("focus");
    expect(statsTabOfPath("/app/stats/focus/")).toBe("focus");
    expect(statsTabOfPath("/app/stats")).toBe("events");
    expect(statsTabOfPath("/app/stats/focusing")).toBe("events");
  });

  it("maps every navigation id to the path that routes back to it", () => {
    for (const id of ["today", "tasks", "stats", "view", "focus"] as const) {
      expect(matchRoute(navPath(id))).toBe(id);
    }
  });

  it.each([
    ["#/app/today", "/app/today"],
    ["#/app/stats/focus?x=1", "/app/stats/focus"],
    ["", "/"],
    ["#", "/"],
    ["#app/view", "/app/view"],
  ])("reads the page path of the fragment %j", (hash, path) => {
    expect(pathFromHash(hash)).toBe(path);
  });
});
