// The pages of the main window and the rules that send a visitor to the right one. The router
// asks `resolveRoute` on every location change, so every redirect lives in one tested place.

import type { NavId, StatsTab } from "../data/appState";

export type { NavId, StatsTab };
export type RouteKey = "login" | NavId;

export interface AppRoute {
  key: RouteKey;
  path: string;
  /** "/app/stats" also owns everything below it ("/app/stats/focus"). */
  matchesChildren: boolean;
}

export const LOGIN_PATH = "/login";
export const HOME_PATH = "/app/today";
export const STATS_FOCUS_PATH = "/app/stats/focus";

export const appRoutes: readonly AppRoute[] = [
  { key: "login", path: LOGIN_PATH, matchesChildren: false },
  { key: "today", path: "/app/today", matchesChildren: false },
  { key: "tasks", path: "/app/tasks", matchesChildren: false },
  { key: "stats", path: "/app/stats", matchesChildren: true },
  { key: "view", path: "/app/view", matchesChildren: false },
  { key: "focus", path: "/app/focus", matchesChildren: false },
];

const NAV_IDS: readonly NavId[] = ["today", "tasks", "stats", "view", "focus"];

export function isNavId(value: unknown): value is NavId {
  return typeof value === "string" && (NAV_IDS as readonly string[]).includes(value);
}

/** A trailing slash names the same page ("/app/today/" is "/app/today"). */
function normalizePath(pathname: string): string {
  const trimmed = pathname.replace(/\/+$/, "");
  return trimmed === "" ? "/" : trimmed;
}

/** The route a path names, or null when it names none of ours. */
export function matchRoute(pathname: string): RouteKey | null {
  const path = normalizePath(pathname);
  for (const route of appRoutes) {
    if (path === route.path) return route.key;
    if (route.matchesChildren && path.startsWith(`${route.path}/`)) return route.key;
  }
  return null;
}

export function navPath(id: NavId): string {
  return appRoutes.find((route) => route.key === id)?.path ?? HOME_PATH;
}

export function statsTabOfPath(pathname: string): StatsTab {
  const path = normalizePath(pathname);
  return path === STATS_FOCUS_PATH || path.startsWith(`${STATS_FOCUS_PATH}/`) ? "focus" : "events";
}

export type RouteDecision = { redirect: string } | { route: RouteKey };

/**
 * Where a visit ends up. Unknown paths go home; home and every other page need an account, so a
 * signed-out visitor always lands on the sign-in page, and a signed-in one never sees it. The
 * answer is the final target, so the history gets one replaced entry, not a chain of them.
 */
export function resolveRoute(pathname: string, signedIn: boolean): RouteDecision {
  const key = matchRoute(pathname);
  if (key === null) return { redirect: signedIn ? HOME_PATH : LOGIN_PATH };
  if (key === "login") return signedIn ? { redirect: HOME_PATH } : { route: key };
  if (!signedIn) return { redirect: LOGIN_PATH };
  return { route: key };
}

/**
 * The page path held in the address's fragment ("#/app/today?x=1" is "/app/today"). The pages
 * live in the fragment because the window loads one file, index.html, whatever page is shown.
 */
export function pathFromHash(hash: string): string {
  const path = hash.replace(/^#/, "").split(/[?#]/)[0];
  return path.startsWith("/") ? path : `/${path}`;
}
