import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { useAppState } from "../data/AppStateProvider";
import { loadUiPrefs, saveUiPrefs } from "../data/uiPrefs";
import { now } from "../schedule/clock";
import { ListContent } from "./ListContent";
import { PageHeader } from "../kit/PageHeader";
import { TaskListSidebar } from "./TaskListSidebar";
import { clampSidebarWidth, createTasksPageModel, sidebarWidthAfterDrag } from "./tasksPageModel";
import "./lists.css";

/** Sidebar width from the preferences, following the resizer; saved when the mouse is released. */
function useSidebarWidth() {
  const [width, setWidth] = useState(() => clampSidebarWidth(loadUiPrefs().sidebarWidth));
  const [dragging, setDragging] = useState(false);
  const stopDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => stopDrag.current?.(), []);

  const startDrag = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = width;
    let latest = startWidth;
    const onMove = (move: MouseEvent) => {
      latest = sidebarWidthAfterDrag(startWidth, startX, move.clientX);
      setWidth(latest);
    };
    const onUp = () => {
      cleanup();
      saveUiPrefs({ sidebarWidth: latest });
    };
    const cleanup = () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      stopDrag.current = null;
      setDragging(false);
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    stopDrag.current = cleanup;
    setDragging(true);
  };

  return { width, dragging, startDrag };
}

export function TasksPage() {
  const { state, actions } = useAppState();
  const { data, ui } = state;
  const model = useMemo(() => createTasksPageModel(data, ui.selectedTaskListId, now()), [data, ui.selectedTaskListId]);
  const { width, dragging, startDrag } = useSidebarWidth();
  const selected = model.selectedList;
  const selectedEntry = model.sections.flatMap((section) => section.entries).find((entry) => entry.id === selected?.id);

  return (
    <div className={`tasks-page${dragging ? " is-resizing" : ""}`}>
      <PageHeader title="事项" subtitle="管理清单、待办、目标与日常记录" />
      <div className="tasks-page-body">
        <aside className="tasks-page-sidebar" style={{ width }}>
          <TaskListSidebar
            sections={model.sections}
            selectedId={selected?.id ?? null}
            onSelect={(id) => actions.selectList(id)}
            onCreate={(kind) => actions.openTaskListModal(null, kind)}
            onEdit={(id) => actions.openTaskListModal(id)}
            onDelete={(list) => void actions.deleteTaskList(list)}
          />
        </aside>
        <div
          className="tasks-page-resizer"
          role="separator"
          aria-orientation="vertical"
          aria-label="调整清单栏宽度"
          aria-valuemin={240}
          aria-valuemax={500}
          aria-valuenow={width}
          onMouseDown={startDrag}
        />
        <section className="tasks-page-content">
          {selected && model.selectedKind ? (
            <ListContent
              list={selected}
              kind={model.selectedKind}
              count={selectedEntry?.count ?? 0}
              normalContent={model.normalContent}
            />
          ) : (
            <div className="empty-state is-page">
              <p className="empty-state-title">还没有可用清单</p>
              <p className="empty-state-text">同步后会展示普通清单和待办清单。</p>
            </div>
          )}
        </section>
      </div>
    </div>
  );
}

export default TasksPage;
