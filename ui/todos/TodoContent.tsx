import { Drawer, Modal } from "antd";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useAppState } from "../data/AppStateProvider";
import { loadUiPrefs, saveUiPrefs } from "../data/uiPrefs";
import type { TaskList } from "../model/entities";
import { PageHeader } from "../kit/PageHeader";
import { now } from "../schedule/clock";
import { dateKey } from "../schedule/dates";
import { TodoBoardMode } from "./TodoBoardMode";
import { TodoDetailPane } from "./TodoDetailPane";
import { TodoListMode } from "./TodoListMode";
import { TodoQuadrantMode } from "./TodoQuadrantMode";
import { TodoViewMenu } from "./TodoViewMenu";
import { MIN_TODO_LIST_WIDTH, SPLIT_DIVIDER_WIDTH, draggedListWidth, isSideBySide, todoListWidth } from "./todoSplit";
import { todoHeaderCounts, todoHeaderSubtitle, todoListScope } from "./todoViewModel";
import "./todos.css";

/** The content area's width, followed as the window or the sidebar changes size. */
function useWidth<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    setWidth(node.clientWidth);
    const observer = new ResizeObserver(() => setWidth(node.clientWidth));
    observer.observe(node);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}

/** The divider between the list and the pane; the width is saved when the pointer is let go. */
function useListWidth(areaWidth: number) {
  const [saved, setSaved] = useState(() => loadUiPrefs().todoListWidth);
  const [dragWidth, setDragWidth] = useState<number | null>(null);
  const width = dragWidth ?? todoListWidth(areaWidth, saved);

  const startDrag = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = width;
    let latest = startWidth;
    const target = event.currentTarget;
    target.setPointerCapture?.(event.pointerId);
    document.body.classList.add("is-column-resizing");
    const onMove = (move: PointerEvent) => {
      latest = draggedListWidth(startWidth, move.clientX - startX, areaWidth);
      setDragWidth(latest);
    };
    const onUp = () => {
      target.removeEventListener("pointermove", onMove);
      target.removeEventListener("pointerup", onUp);
      target.removeEventListener("pointercancel", onUp);
      document.body.classList.remove("is-column-resizing");
      setDragWidth(null);
      setSaved(latest);
      saveUiPrefs({ todoListWidth: latest });
    };
    target.addEventListener("pointermove", onMove);
    target.addEventListener("pointerup", onUp);
    target.addEventListener("pointercancel", onUp);
  };
  return { width, startDrag, dragging: dragWidth !== null };
}

/** The todos of one todo list in the chosen view, with the selected todo's detail pane. */
export function TodoContent({ list }: { list: TaskList }) {
  const { state, actions } = useAppState();
  const { data } = state;
  const mode = state.ui.todoViewMode;
  const [showCompleted, setShowCompleted] = useState(true);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const { ref, width: areaWidth } = useWidth<HTMLDivElement>();
  const { width: listWidth, startDrag, dragging } = useListWidth(areaWidth);

  const scope = useMemo(() => todoListScope(list.id, data.todos, data.todo_groups), [list.id, data.todos, data.todo_groups]);
  const selected = selectedId ? (scope.todos.find((todo) => todo.id === selectedId && !todo.parent_id) ?? null) : null;
  useEffect(() => {
    if (selectedId && !selected) setSelectedId(null);
  }, [selectedId, selected]);

  const counts = todoHeaderCounts(scope, mode, dateKey(now()));
  const subtitle = todoHeaderSubtitle(counts);
  const menu = (
    <TodoViewMenu mode={mode} onMode={actions.setTodoViewMode} showCompleted={showCompleted} onShowCompleted={setShowCompleted} />
  );
  const sideBySide = mode === "list" && isSideBySide(areaWidth);
  const close = () => setSelectedId(null);
  const pane = selected ? <TodoDetailPane key={selected.id} todo={selected} list={list} scope={scope} onClose={close} /> : null;

  return (
    <div className={`todo-content${dragging ? " is-resizing" : ""}`} ref={ref}>
      {mode === "list" ? (
        <div className="todo-split">
          <div className="todo-split-list" style={sideBySide ? { width: listWidth, flex: "none" } : undefined}>
            <TodoListMode
              list={list}
              scope={scope}
              subtitle={subtitle}
              headerActions={menu}
              showCompleted={showCompleted}
              selectedId={selectedId}
              onSelect={setSelectedId}
            />
          </div>
          {sideBySide && (
            <>
              <div
                className="todo-split-divider"
                role="separator"
                aria-orientation="vertical"
                aria-label="调整待办列表宽度"
                aria-valuemin={MIN_TODO_LIST_WIDTH}
                aria-valuenow={listWidth}
                style={{ width: SPLIT_DIVIDER_WIDTH }}
                onPointerDown={startDrag}
              />
              <div className="todo-split-detail">
                {pane ?? (
                  <div className="empty-state is-page">
                    <p className="empty-state-text">选择一个待办，在这里查看和编辑详情。</p>
                  </div>
                )}
              </div>
            </>
          )}
        </div>
      ) : (
        <div className="todo-mode-frame">
          <PageHeader title={list.name || "未命名清单"} subtitle={subtitle} actions={menu} variant="embedded" />
          {mode === "board" ? (
            <TodoBoardMode list={list} scope={scope} showCompleted={showCompleted} onOpen={setSelectedId} />
          ) : (
            <TodoQuadrantMode scope={scope} showCompleted={showCompleted} onOpen={setSelectedId} />
          )}
        </div>
      )}
      {!sideBySide && mode === "board" && (
        <Modal open={!!pane} onCancel={close} footer={null} closable={false} centered width={560} destroyOnHidden className="todo-detail-modal">
          {pane}
        </Modal>
      )}
      {!sideBySide && mode !== "board" && (
        <Drawer open={!!pane} onClose={close} closable={false} width={420} destroyOnHidden className="todo-detail-drawer">
          {pane}
        </Drawer>
      )}
    </div>
  );
}
