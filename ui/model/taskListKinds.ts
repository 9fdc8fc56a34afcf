import type { TaskList } from "./entities";
import { taskListType } from "./listContents";

export type TaskListKind = "NORMAL" | "TODO" | "GOAL";

export interface TaskListTypeOption {
  value: TaskListKind;
  title: string;
  subtitle: string;
  description: string;
  tags: readonly string[];
  /** Relative asset path of the kind's card picture. */
  iconAsset: string;
  defaultIconKey: string;
}

/** The three kinds of task list, in the order the editor offers them. */
export const taskListTypeOptions: readonly TaskListTypeOption[] = [
  {
    value: "NORMAL",
    title: "普通清单",
    subtitle: "人人必备",
    description: "可以添加事件，支持专注、记录和统计。",
    tags: ["事件", "专注"],
    iconAsset: "icons/list-icon-general.svg",
    defaultIconKey: "mdi:briefcase-outline",
  },
  {
    value: "TODO",
    title: "待办清单",
    subtitle: "工作党必备",
    description: "只可添加待办，支持列表和四象限模式。",
    tags: ["待办"],
    iconAsset: "icons/list-icon-todo-quadrant.svg",
    defaultIconKey: "mdi:clipboard-check-outline",
  },
  {
    value: "GOAL",
    title: "目标清单",
    subtitle: "OKR 式目标与计划",
    description: "设定目标，拆解计划组与计划，支持记录与进度追踪。",
    tags: ["目标", "计划", "记录"],
    iconAsset: "icons/list-icon-goal.svg",
    defaultIconKey: "mdi:target",
  },
];

/** The kind of a stored list; a kind we do not know is shown as a normal list. */
export function taskListKind(list: Partial<TaskList> | null | undefined): TaskListKind {
  const type = taskListType(list);
  return type === "TODO" || type === "GOAL" ? type : "NORMAL";
}

/** The kind a caller asks a new list to have: TODO or GOAL when named, else NORMAL. */
export function requestedTaskListKind(value: unknown): TaskListKind {
  const type = typeof value === "string" ? value.trim().toUpperCase() : "";
  return type === "TODO" || type === "GOAL" ? type : "NORMAL";
}

export function taskListTypeOption(kind: TaskListKind): TaskListTypeOption {
  return taskListTypeOptions.find((option) => option.value === kind) ?? taskListTypeOptions[0];
}

/** The list's icon key: its own, else the default of its kind. */
export function taskListIconKey(list: Partial<TaskList> | null | undefined): string {
  const own = typeof list?.icon === "string" ? list.icon.trim() : "";
  return own !== "" ? own : taskListTypeOption(taskListKind(list)).defaultIconKey;
}

/** "普通清单", "待办清单" or "目标清单". */
export function taskListKindLabel(list: Partial<TaskList> | null | undefined): string {
  return taskListTypeOption(taskListKind(list)).title;
}
