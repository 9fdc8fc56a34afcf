import { DndContext, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { mdiClose, mdiDragVertical, mdiPlus } from "@mdi/js";
import { useEffect, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { Todo } from "../model/entities";
import { SvgIcon } from "../kit/SvgIcon";
import { TodoCheckbox } from "../kit/TodoCheckbox";
import { isCompletedTodo, movedToPositionOf } from "./todoViewModel";

/** A todo's sub-todos: tick, rename, drag into order, delete, and add at the end. */
export function SubTodoList({ parent, subTodos }: { parent: Todo; subTodos: readonly Todo[] }) {
  const { actions } = useAppState();
  const [newName, setNewName] = useState("");
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const ids = subTodos.map((todo) => todo.id);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over) return;
    const order = movedToPositionOf(ids, String(active.id), String(over.id));
    if (order.join() !== ids.join()) void actions.reorderSubTodos(parent.id, order);
  };

  const add = () => {
    const name = newName.trim();
    setNewName("");
    if (name !== "") void actions.createSubTodo(parent.id, name);
  };

  return (
    <div className="sub-todos" aria-label="子待办">
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          {subTodos.map((todo) => (
            <SubTodoRow key={todo.id} todo={todo} />
          ))}
        </SortableContext>
      </DndContext>
      <div className="sub-todo-row is-new">
        <SvgIcon path={mdiPlus} size={16} className="sub-todo-add-icon" />
        <input
          className="sub-todo-input"
          placeholder="添加子待办"
          aria-label="添加子待办"
          value={newName}
          onChange={(event) => setNewName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.nativeEvent.isComposing) add();
          }}
          onBlur={add}
        />
      </div>
    </div>
  );
}

function SubTodoRow({ todo }: { todo: Todo }) {
  const { actions } = useAppState();
  const drag = useSortable({ id: todo.id });
  const stored = typeof todo.name === "string" ? todo.name : "";
  const [name, setName] = useState(stored);
  useEffect(() => setName(stored), [stored]);
  const commit = () => {
    const trimmed = name.trim();
    if (trimmed === "" || trimmed === stored) {
      setName(stored);
      return;
    }
    void actions.updateSubTodo({ ...todo, name: trimmed });
  };
  const completed = isCompletedTodo(todo);
  return (
    <div
      ref={drag.setNodeRef}
      className={`sub-todo-row${completed ? " is-completed" : ""}${drag.isDragging ? " is-dragging" : ""}`}
      style={{ transform: CSS.Translate.toString(drag.transform), transition: drag.transition }}
    >
      <span className="todo-row-handle" aria-label={`拖动子待办：${stored}`} {...drag.attributes} {...drag.listeners}>
        <SvgIcon path={mdiDragVertical} size={14} />
      </span>
      <TodoCheckbox checked={completed} label={`完成子待办：${stored}`} onChange={() => void actions.toggleTodo(todo.id)} />
      <input
        className="sub-todo-input"
        aria-label="子待办名称"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.nativeEvent.isComposing) event.currentTarget.blur();
        }}
      />
      <button type="button" className="icon-button is-small sub-todo-delete" aria-label="删除" onClick={() => void actions.deleteSubTodo(todo)}>
        <SvgIcon path={mdiClose} size={14} />
      </button>
    </div>
  );
}
