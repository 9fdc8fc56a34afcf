import { memo } from "react";
import type { Todo } from "../model/entities";
import { TodoCheckbox } from "../kit/TodoCheckbox";
import { isTodoOverdue } from "../schedule/todoDates";
import { TodoContextMenu } from "./TodoContextMenu";
import { TodoMarkers } from "./TodoMarkers";
import { isCompletedTodo, todoDisplayName } from "./todoViewModel";
import { useTodoCompletionAnimation } from "./useTodoCompletionAnimation";

interface TodoCompactRowProps {
  todo: Todo;
  onOpen: (todoId: string) => void;
  onToggle: (todoId: string) => void;
}

/** A todo in a quadrant: check box, name and markers on one line. */
export const TodoCompactRow = memo(function TodoCompactRow({ todo, onOpen, onToggle }: TodoCompactRowProps) {
  const completed = isCompletedTodo(todo);
  const { completing, onToggle: tick } = useTodoCompletionAnimation(todo.id, completed, onToggle);
  const name = todoDisplayName(todo);
  const classes = ["todo-compact-row", completed && "is-completed", completing && "is-completing", isTodoOverdue(todo) && "is-overdue"]
    .filter(Boolean)
    .join(" ");
  return (
    <TodoContextMenu todo={todo}>
      <div className={classes} data-todo-id={todo.id}>
        <TodoCheckbox checked={completed || completing} disabled={completing} label={`${completed ? "恢复待办" : "完成待办"}：${name}`} onChange={tick} />
        <button type="button" className="todo-compact-body" onClick={() => onOpen(todo.id)}>
          <span className="todo-row-name">{name}</span>
          <TodoMarkers todo={todo} view="quadrant" />
        </button>
      </div>
    </TodoContextMenu>
  );
});
