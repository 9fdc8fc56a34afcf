import { mdiChevronDown, mdiChevronRight, mdiDotsHorizontal, mdiPlus } from "@mdi/js";
import { memo, useMemo, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { TaskList, Todo } from "../model/entities";
import { PromptDialog } from "../kit/PromptDialog";
import { SvgIcon } from "../kit/SvgIcon";
import { TodoCheckbox } from "../kit/TodoCheckbox";
import { isTodoOverdue } from "../schedule/todoDates";
import { TodoContextMenu } from "./TodoContextMenu";
import { TodoMarkers } from "./TodoMarkers";
import { boardColumns, isCompletedTodo, subTodoCounts, todoDisplayName, type BoardColumn, type TodoListScope } from "./todoViewModel";
import { useTodoCompletionAnimation } from "./useTodoCompletionAnimation";

interface TodoBoardModeProps {
  list: TaskList;
  scope: TodoListScope;
  showCompleted: boolean;
  onOpen: (todoId: string) => void;
}

/** Columns side by side: "未分组" and one per group, each with its todos as cards. */
export function TodoBoardMode({ list, scope, showCompleted, onOpen }: TodoBoardModeProps) {
  const { actions } = useAppState();
  const columns = useMemo(() => boardColumns(scope), [scope]);
  const subCounts = useMemo(() => subTodoCounts(scope), [scope]);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const [asking, setAsking] = useState<BoardColumn | null>(null);

  return (
    <div className="board">
      {columns.map((column) => {
        const completed = showCompleted ? column.completed : [];
        const shut = collapsed[column.id] ?? false;
        return (
          <section key={column.id} className="board-column" aria-label={column.title}>
            <header className="board-column-head">
              <span className="board-column-title">{column.title}</span>
              <span className="todo-section-count">{column.open.length}</span>
              <span className="board-column-spacer" />
              <button type="button" className="icon-button is-small" aria-label="添加待办" onClick={() => setAsking(column)}>
                <SvgIcon path={mdiPlus} size={16} />
              </button>
              <button type="button" className="icon-button is-small" aria-label="更多">
                <SvgIcon path={mdiDotsHorizontal} size={16} />
              </button>
            </header>
            <div className="board-column-body">
              {column.open.length === 0 && completed.length === 0 && <p className="quadrant-empty">暂无待办</p>}
              {column.open.map((todo) => (
                <BoardCard key={todo.id} todo={todo} subTodoCount={subCounts.get(todo.id) ?? 0} onOpen={onOpen} onToggle={actions.toggleTodo} />
              ))}
              {completed.length > 0 && (
                <>
                  <button
                    type="button"
                    className="quadrant-section-head"
                    aria-expanded={!shut}
                    onClick={() => setCollapsed((current) => ({ ...current, [column.id]: !shut }))}
                  >
                    <SvgIcon path={shut ? mdiChevronRight : mdiChevronDown} size={14} />
                    <span>已完成</span>
                    <span className="todo-section-count">{completed.length}</span>
                  </button>
                  {!shut &&
                    completed.map((todo) => (
                      <BoardCard key={todo.id} todo={todo} subTodoCount={subCounts.get(todo.id) ?? 0} onOpen={onOpen} onToggle={actions.toggleTodo} />
                    ))}
                </>
              )}
            </div>
          </section>
        );
      })}
      <PromptDialog
        open={asking !== null}
        title="新建待办"
        placeholder="输入待办名称"
        onCancel={() => setAsking(null)}
        onSubmit={(text) => {
          const column = asking;
          setAsking(null);
          if (column && text.trim() !== "") void actions.quickCreateTodo(list.id, text.trim(), column.groupId);
        }}
      />
    </div>
  );
}

const BoardCard = memo(function BoardCard({
  todo,
  subTodoCount,
  onOpen,
  onToggle,
}: {
  todo: Todo;
  subTodoCount: number;
  onOpen: (todoId: string) => void;
  onToggle: (todoId: string) => void;
}) {
  const completed = isCompletedTodo(todo);
  const { completing, onToggle: tick } = useTodoCompletionAnimation(todo.id, completed, onToggle);
  const name = todoDisplayName(todo);
  const note = (typeof todo.note === "string" && todo.note.trim()) || (typeof todo.description === "string" && todo.description.trim()) || "";
  const classes = ["board-card", completed && "is-completed", completing && "is-completing", isTodoOverdue(todo) && "is-overdue"].filter(Boolean).join(" ");
  return (
    <TodoContextMenu todo={todo}>
      <div
        className={classes}
        role="button"
        tabIndex={0}
        data-todo-id={todo.id}
        onClick={() => onOpen(todo.id)}
        onKeyDown={(event) => {
          if (event.key === "Enter") onOpen(todo.id);
        }}
      >
        <TodoCheckbox checked={completed || completing} disabled={completing} label={`${completed ? "恢复待办" : "完成待办"}：${name}`} onChange={tick} />
        <div className="board-card-text">
          <span className="todo-row-name">{name}</span>
          {note && <span className="board-card-note">{note}</span>}
          <TodoMarkers todo={todo} view="board" subTodoCount={subTodoCount} />
        </div>
      </div>
    </TodoContextMenu>
  );
});
