import { mdiCloseBoxOutline, mdiDragVertical } from "@mdi/js";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo } from "react";
import type { Todo } from "../model/entities";
import { SvgIcon } from "../kit/SvgIcon";
import { TodoCheckbox } from "../kit/TodoCheckbox";
import { isTodoOverdue } from "../schedule/todoDates";
import { TodoContextMenu } from "./TodoContextMenu";
import { TodoMarkers } from "./TodoMarkers";
import { isAbandonedTodo, isCompletedTodo, todoDisplayName } from "./todoViewModel";
import { useTodoCompletionAnimation } from "./useTodoCompletionAnimation";

export interface TodoListRowProps {
  todo: Todo;
  /** The drag id and the section it drops into; open rows only. */
  dragId: string | null;
  preview: string;
  selected: boolean;
  onSelect: (todoId: string) => void;
  onToggle: (todoId: string) => void;
}

function RowBody({ todo, preview, selected, onSelect, onToggle, drag }: Omit<TodoListRowProps, "dragId"> & { drag?: ReturnType<typeof useSortable> }) {
  const completed = isCompletedTodo(todo);
  const abandoned = isAbandonedTodo(todo);
  const { completing, onToggle: tick } = useTodoCompletionAnimation(todo.id, completed, onToggle);
  const classes = [
    "todo-row",
    selected && "is-selected",
    completed && "is-completed",
    completing && "is-completing",
    abandoned && "is-abandoned",
    !abandoned && isTodoOverdue(todo) && "is-overdue",
    drag?.isDragging && "is-dragging",
  ]
    .filter(Boolean)
    .join(" ");
  const name = todoDisplayName(todo);
  return (
    <TodoContextMenu todo={todo}>
      <div
        ref={drag?.setNodeRef}
        className={classes}
        style={drag ? { transform: CSS.Translate.toString(drag.transform), transition: drag.transition } : undefined}
        data-todo-id={todo.id}
      >
        <span
          className={`todo-row-handle${drag && !completing ? "" : " is-hidden"}`}
          aria-label={`拖动：${name}`}
          {...(drag && !completing ? { ...drag.attributes, ...drag.listeners } : {})}
        >
          <SvgIcon path={mdiDragVertical} size={16} />
        </span>
        {abandoned ? (
          <span className="todo-row-abandoned" role="img" aria-label="已放弃">
            <SvgIcon path={mdiCloseBoxOutline} size={18} />
          </span>
        ) : (
          <TodoCheckbox
            checked={completed || completing}
            disabled={completing}
            label={`${completed ? "恢复待办" : "完成待办"}：${name}`}
            onChange={tick}
          />
        )}
        <button type="button" className="todo-row-body" onClick={() => onSelect(todo.id)}>
          <span className="todo-row-text">
            <span className="todo-row-name">{name}</span>
            {preview && <span className="todo-row-preview">{preview}</span>}
          </span>
          <TodoMarkers todo={todo} view="list" />
        </button>
      </div>
    </TodoContextMenu>
  );
}

function SortableRow(props: TodoListRowProps & { dragId: string }) {
  const drag = useSortable({ id: props.dragId });
  return <RowBody {...props} drag={drag} />;
}

/** One todo in the list mode: handle, check box, name with its sub-todo preview, markers. */
export const TodoListRow = memo(function TodoListRow(props: TodoListRowProps) {
  return props.dragId ? <SortableRow {...props} dragId={props.dragId} /> : <RowBody {...props} />;
});
