import { mdiChevronDown, mdiChevronRight, mdiDotsHorizontal, mdiPlus } from "@mdi/js";
import { useMemo, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { Todo } from "../model/entities";
import { SvgIcon } from "../kit/SvgIcon";
import { now } from "../schedule/clock";
import { TodoCompactRow } from "./TodoCompactRow";
import { quadrantColumns, type TodoListScope } from "./todoViewModel";

interface TodoQuadrantModeProps {
  scope: TodoListScope;
  showCompleted: boolean;
  onOpen: (todoId: string) => void;
}

/** The four quadrants of urgency and importance, each split by when its todos are due. */
export function TodoQuadrantMode({ scope, showCompleted, onOpen }: TodoQuadrantModeProps) {
  const { actions } = useAppState();
  const columns = useMemo(() => quadrantColumns(scope, now()), [scope]);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const toggle = (key: string) => setCollapsed((current) => ({ ...current, [key]: !current[key] }));

  const part = (key: string, title: string, todos: Todo[]) => (
    <div key={key} className="quadrant-section">
      <button type="button" className="quadrant-section-head" aria-expanded={!collapsed[key]} onClick={() => toggle(key)}>
        <SvgIcon path={collapsed[key] ? mdiChevronRight : mdiChevronDown} size={14} />
        <span>{title}</span>
        <span className="todo-section-count">{todos.length}</span>
      </button>
      {!collapsed[key] && todos.map((todo) => <TodoCompactRow key={todo.id} todo={todo} onOpen={onOpen} onToggle={actions.toggleTodo} />)}
    </div>
  );

  return (
    <div className="quadrant-grid">
      {columns.map((column) => {
        const completed = showCompleted ? column.completed : [];
        const empty = column.sections.length === 0 && completed.length === 0;
        return (
          <section key={column.quadrant} className={`quadrant-column is-${column.tone}`} aria-label={column.title}>
            <header className="quadrant-column-head">
              <span className="quadrant-mark">{column.mark}</span>
              <span className="quadrant-title">{column.title}</span>
              <button type="button" className="icon-button is-small" aria-label={`添加到${column.title}`} onClick={() => actions.openTodoModal(column.quadrant)}>
                <SvgIcon path={mdiPlus} size={16} />
              </button>
              <button type="button" className="icon-button is-small" aria-label="更多">
                <SvgIcon path={mdiDotsHorizontal} size={16} />
              </button>
            </header>
            <div className="quadrant-column-body">
              {empty && <p className="quadrant-empty">没有任务</p>}
              {column.sections.map((section) => part(`${column.quadrant}:${section.key}`, section.title, section.todos))}
              {completed.length > 0 && part(`${column.quadrant}:done`, "已完成", completed)}
            </div>
          </section>
        );
      })}
    </div>
  );
}
