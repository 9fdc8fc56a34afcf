import { lazy, type ComponentType } from "react";
import { PagePlaceholder, type PlaceholderNav } from "./PagePlaceholder";
import type { NavId } from "./routes";

function placeholder(nav: PlaceholderNav): ComponentType {
  return function Placeholder() {
    return <PagePlaceholder nav={nav} />;
  };
}

// The page each navigation id shows. Pages load lazily, each in its own chunk; one not built
// yet holds its place with a placeholder until its screens replace the row.
export const PAGES: Record<NavId, ComponentType> = {
  today: placeholder("today"),
  tasks: lazy(() => import("../lists/TasksPage")),
  focus: placeholder("focus"),
  stats: placeholder("stats"),
  view: placeholder("view"),
};
