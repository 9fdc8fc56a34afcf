import type { FocusNavState } from "../focus/focusNavContext";
import type { NavId } from "./routes";

export interface NavItem {
  id: NavId;
  label: string;
  icon: string;
  activeIcon: string;
}

export const NAV_ICON_SIZE = 24;
export const RUNNING_FOCUS_ICON = "icons/nav-icon-timer-running.svg";

// Asset paths are relative: the page is served from the host's scheme, from the reference
// service's root and from a preview server, and only a relative path works under all three.
export const navItems: readonly NavItem[] = [
  { id: "today", label: "今天", icon: "icons/nav-icon-today.svg", activeIcon: "icons/nav-icon-today-filled.svg" },
  { id: "tasks", label: "事项", icon: "icons/nav-icon-task.svg", activeIcon: "icons/nav-icon-task-filled.svg" },
  { id: "focus", label: "专注", icon: "icons/nav-icon-tomato.svg", activeIcon: "icons/nav-icon-tomato-filled.svg" },
  { id: "stats", label: "统计", icon: "icons/nav-icon-stat.svg", activeIcon: "icons/nav-icon-stat-filled.svg" },
  { id: "view", label: "回顾", icon: "icons/nav-icon-calendar.svg", activeIcon: "icons/nav-icon-calendar-filled.svg" },
];

/** The focus button's title: the label, plus the timer state while a session is active. */
export function navItemTitle(item: NavItem, focusState: FocusNavState): string {
  if (item.id !== "focus" || focusState === "idle") return item.label;
  return `${item.label}（${focusState === "running" ? "计时中" : "已暂停"}）`;
}
