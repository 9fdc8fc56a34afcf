import type { TaskList } from "../model/entities";
import { EventIcon } from "../kit/EventIcon";
import { taskListIconKey, taskListKindLabel, type TaskListKind } from "../model/taskListKinds";
import type { NormalListContent } from "./tasksPageModel";

export interface ListContentProps {
  list: TaskList;
  kind: TaskListKind;
  count: number;
  normalContent: NormalListContent | null;
}

function summary(kind: TaskListKind, count: number, normal: NormalListContent | null): string {
  if (kind === "TODO") return `${count} 项待办`;
  if (kind === "GOAL") return `${count} 个计划组`;
  if (!normal) return "";
  const parts = [`${normal.events.length} 个事件`, `${normal.countdowns.length} 个倒数日`];
  if (normal.waterGoal) parts.push("喝水卡片");
  if (normal.weightGoal) parts.push("体重卡片");
  parts.push(`近 7 天 ${normal.recentRecordCount} 条记录`);
  return parts.join(" · ");
}

/**
 * Stands where a list's own screens go (the todo views, the goal and plan screens, the event
 * cards) until they are part of the app: the list, its kind and what it holds.
 */
export function ListContentPlaceholder({ list, kind, count, normalContent }: ListContentProps) {
  return (
    <div className="list-content-placeholder" data-list-kind={kind}>
      <div className="list-content-placeholder-head">
        <EventIcon icon={taskListIconKey(list)} size={28} />
        <div>
          <h2 className="list-content-title">{list.name || "未命名清单"}</h2>
          <p className="list-content-subtitle">
            {taskListKindLabel(list)} · {summary(kind, count, normalContent)}
          </p>
        </div>
      </div>
      <div className="empty-state">
        <p className="empty-state-title">清单内容视图即将开放</p>
        <p className="empty-state-text">可以先在左侧管理清单，内容会在同步后保留。</p>
      </div>
    </div>
  );
}
