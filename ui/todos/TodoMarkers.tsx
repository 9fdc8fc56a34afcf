import { mdiBellOutline, mdiCalendarBlankOutline, mdiFileTreeOutline, mdiLinkVariant, mdiRepeat } from "@mdi/js";
import type { Todo } from "../model/entities";
import { SvgIcon } from "../kit/SvgIcon";
import { formatTodoDue } from "../schedule/labels";
import { isTodoOverdue } from "../schedule/todoDates";
import { todoMarkers } from "./todoViewModel";

const MARKER_TEXT = { repeat: "重复", reminder: "提醒", link: "已关联事件" } as const;
const MARKER_ICON = { repeat: mdiRepeat, reminder: mdiBellOutline, link: mdiLinkVariant } as const;

/** The small signs after a todo's name, only those that apply, in the view's order. */
export function TodoMarkers({ todo, view, subTodoCount = 0 }: { todo: Todo; view: "list" | "quadrant" | "board"; subTodoCount?: number }) {
  const markers = todoMarkers(todo, view, subTodoCount);
  if (markers.length === 0) return null;
  return (
    <span className="todo-markers">
      {markers.map((marker) => {
        if (marker === "due") {
          return (
            <span key={marker} className={`todo-marker is-due${isTodoOverdue(todo) ? " is-overdue" : ""}`}>
              <SvgIcon path={mdiCalendarBlankOutline} size={12} />
              {formatTodoDue(todo)}
            </span>
          );
        }
        if (marker === "subTodos") {
          return (
            <span key={marker} className="todo-marker" aria-label={`${subTodoCount} 个子待办`}>
              <SvgIcon path={mdiFileTreeOutline} size={12} />
              {subTodoCount}
            </span>
          );
        }
        return (
          <span key={marker} className="todo-marker" role="img" aria-label={MARKER_TEXT[marker]}>
            <SvgIcon path={MARKER_ICON[marker]} size={12} />
          </span>
        );
      })}
    </span>
  );
}
