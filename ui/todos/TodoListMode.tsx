import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useVirtualizer } from "@tanstack/react-virtual";
import { mdiChevronDown, mdiChevronRight, mdiClipboardCheckOutline, mdiDragVertical, mdiPlus } from "@mdi/js";
import { Input } from "antd";
import { useMemo, useRef, useState, type ReactNode } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { TaskList, Todo } from "../model/entities";
import { PageHeader } from "../kit/PageHeader";
import { SvgIcon } from "../kit/SvgIcon";
import { TodoCheckbox } from "../kit/TodoCheckbox";
import { TodoListRow } from "./TodoListRow";
import {
  finishedTodos,
  listSections,
  movedToPositionOf,
  sectionOrderAfterDrop,
  subTodoPreview,
  type TodoListScope,
  type TodoSection,
} from "./todoViewModel";

const FINISHED_ID = "__finished__";

type Row =
  | { kind: "section"; key: string; section: TodoSection; collapsed: boolean }
  | { kind: "todo"; key: string; todo: Todo; dragId: string | null; sortItems: string[] | null; sortScope: string }
  | { kind: "draft"; key: string; section: TodoSection }
  | { kind: "finished"; key: string; count: number; collapsed: boolean };

const todoDragId = (id: string) => `todo:${id}`;
const groupDragId = (id: string) => `group:${id}`;
const sectionDropId = (id: string) => `section:${id}`;

interface TodoListModeProps {
  list: TaskList;
  scope: TodoListScope;
  subtitle: string;
  headerActions: ReactNode;
  showCompleted: boolean;
  selectedId: string | null;
  onSelect: (todoId: string) => void;
}

/** The grouped list of one todo list: quick add, sections by group, then what is finished. */
export function TodoListMode({ list, scope, subtitle, headerActions, showCompleted, selectedId, onSelect }: TodoListModeProps) {
  const { actions } = useAppState();
  const sections = useMemo(() => listSections(scope), [scope]);
  const finished = useMemo(() => finishedTodos(scope, showCompleted), [scope, showCompleted]);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const [draftSection, setDraftSection] = useState<string | null>(null);
  const [quickText, setQuickText] = useState("");
  const scrollRef = useRef<HTMLDivElement>(null);

  const isCollapsed = (id: string, empty: boolean) => collapsed[id] ?? empty;
  const toggleSection = (id: string, empty: boolean) =>
    setCollapsed((current) => ({ ...current, [id]: !(current[id] ?? empty) }));

  const rows = useMemo(() => {
    const out: Row[] = [];
    for (const section of sections) {
      const shut = isCollapsed(section.id, section.todos.length === 0) && draftSection !== section.id;
      out.push({ kind: "section", key: `s:${section.id}`, section, collapsed: shut });
      if (shut) continue;
      const sortItems = section.todos.map((todo) => todoDragId(todo.id));
      for (const todo of section.todos) {
        out.push({ kind: "todo", key: todo.id, todo, dragId: todoDragId(todo.id), sortItems, sortScope: sectionDropId(section.id) });
      }
      if (draftSection === section.id) out.push({ kind: "draft", key: `d:${section.id}`, section });
    }
    if (finished.length > 0) {
      const shut = collapsed[FINISHED_ID] ?? false;
      out.push({ kind: "finished", key: FINISHED_ID, count: finished.length, collapsed: shut });
      if (!shut) for (const todo of finished) out.push({ kind: "todo", key: todo.id, todo, dragId: null, sortItems: null, sortScope: FINISHED_ID });
    }
    return out;
  }, [sections, finished, collapsed, draftSection]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (index) => (rows[index]?.kind === "todo" ? 44 : 40),
    getItemKey: (index) => rows[index]?.key ?? index,
    overscan: 8,
  });

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  // Where every draggable or droppable id belongs, for resolving a drop.
  const sectionOfId = useMemo(() => {
    const map = new Map<string, TodoSection>();
    for (const section of sections) {
      map.set(sectionDropId(section.id), section);
      if (section.groupId) map.set(groupDragId(section.groupId), section);
      for (const todo of section.todos) map.set(todoDragId(todo.id), section);
    }
    return map;
  }, [sections]);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over) return;
    const activeId = String(active.id);
    const overId = String(over.id);
    const target = sectionOfId.get(overId);
    if (!target) return; // a finished row, or nothing we know
    if (activeId.startsWith("group:")) {
      if (!target.groupId) return;
      const groupIds = sections.flatMap((section) => (section.groupId ? [section.groupId] : []));
      const order = movedToPositionOf(groupIds, activeId.slice(6), target.groupId);
      if (order.join() !== groupIds.join()) void actions.reorderTodoGroups(list.id, order);
      return;
    }
    const draggedId = activeId.slice(5);
    const from = sectionOfId.get(activeId);
    const targetIds = target.todos.map((todo) => todo.id);
    const overTodo = overId.startsWith("todo:") ? overId.slice(5) : null;
    const order =
      from === target && overTodo
        ? movedToPositionOf(targetIds, draggedId, overTodo)
        : sectionOrderAfterDrop(targetIds, draggedId, overTodo);
    if (from === target && order.join() === targetIds.join()) return;
    void actions.reorderTodos(list.id, target.groupId, order);
  };

  const quickAdd = () => {
    const text = quickText.trim();
    if (text === "") return;
    void actions.quickCreateTodo(list.id, text, null);
    setQuickText("");
  };

  const openDraft = (section: TodoSection) => {
    setCollapsed((current) => ({ ...current, [section.id]: false }));
    setDraftSection(section.id);
  };

  const renderRow = (row: Row) => {
    switch (row.kind) {
      case "section":
        return (
          <SectionHeader
            section={row.section}
            collapsed={row.collapsed}
            onToggle={() => toggleSection(row.section.id, row.section.todos.length === 0)}
            onAdd={() => openDraft(row.section)}
          />
        );
      case "todo":
        return (
          <TodoListRow
            todo={row.todo}
            dragId={row.dragId}
            preview={subTodoPreview(scope, row.todo.id)}
            selected={row.todo.id === selectedId}
            onSelect={onSelect}
            onToggle={actions.toggleTodo}
          />
        );
      case "draft":
        return (
          <DraftRow
            onDone={(text) => {
              setDraftSection(null);
              if (text !== "") void actions.quickCreateTodo(list.id, text, row.section.groupId);
            }}
          />
        );
      case "finished":
        return (
          <button
            type="button"
            className="todo-section-head is-finished"
            aria-expanded={!row.collapsed}
            onClick={() => setCollapsed((current) => ({ ...current, [FINISHED_ID]: !row.collapsed }))}
          >
            <SvgIcon path={row.collapsed ? mdiChevronRight : mdiChevronDown} size={16} />
            <span className="todo-section-title">已完成 &amp; 已放弃</span>
            <span className="todo-section-count">{row.count}</span>
          </button>
        );
    }
  };

  const groupIds = sections.flatMap((section) => (section.groupId ? [groupDragId(section.groupId)] : []));
  const items = virtualizer.getVirtualItems();

  return (
    <div className="todo-list-mode">
      <div className="todo-list-mode-head">
        <PageHeader title={list.name || "未命名清单"} subtitle={subtitle} actions={headerActions} variant="embedded" />
        <Input
          className="todo-quick-add"
          prefix={<SvgIcon path={mdiPlus} size={16} />}
          placeholder={`添加任务至“${list.name || "未命名清单"}”，回车即可创建`}
          aria-label="添加待办"
          value={quickText}
          onChange={(event) => setQuickText(event.target.value)}
          onPressEnter={quickAdd}
        />
      </div>
      <div className="todo-list-mode-scroll" ref={scrollRef}>
        {sections.length === 0 && (
          <div className="empty-state todo-list-empty">
            <SvgIcon path={mdiClipboardCheckOutline} size={40} className="empty-state-icon" />
            <p className="empty-state-text">还没有待办，先从上方输入一个任务。</p>
          </div>
        )}
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
          <SortableContext items={groupIds} strategy={verticalListSortingStrategy}>
            <div className="todo-list-mode-rows" style={{ height: virtualizer.getTotalSize() }}>
              {items.map((item) => {
                const row = rows[item.index];
                return (
                  <div
                    key={item.key}
                    data-index={item.index}
                    ref={virtualizer.measureElement}
                    className="todo-virtual-row"
                    style={{ transform: `translateY(${item.start}px)` }}
                  >
                    {row && <SortableScope row={row}>{renderRow(row)}</SortableScope>}
                  </div>
                );
              })}
            </div>
          </SortableContext>
        </DndContext>
      </div>
    </div>
  );
}

/** Rows of a section sort among their own section's todos. */
function SortableScope({ row, children }: { row: Row; children: ReactNode }) {
  if (row.kind !== "todo" || !row.sortItems) return <>{children}</>;
  return (
    <SortableContext id={row.sortScope} items={row.sortItems} strategy={verticalListSortingStrategy}>
      {children}
    </SortableContext>
  );
}

function SectionHeader({ section, collapsed, onToggle, onAdd }: { section: TodoSection; collapsed: boolean; onToggle: () => void; onAdd: () => void }) {
  const sortable = useSortable({ id: section.groupId ? groupDragId(section.groupId) : sectionDropId(section.id), disabled: !section.groupId });
  const droppable = useDroppable({ id: sectionDropId(section.id), disabled: !!section.groupId });
  const setRef = (node: HTMLElement | null) => {
    sortable.setNodeRef(node);
    droppable.setNodeRef(node);
  };
  return (
    <div
      ref={setRef}
      className={`todo-section-head${droppable.isOver || sortable.isOver ? " is-drop-target" : ""}${sortable.isDragging ? " is-dragging" : ""}`}
      style={section.groupId ? { transform: CSS.Translate.toString(sortable.transform), transition: sortable.transition } : undefined}
    >
      {section.groupId ? (
        <span className="todo-row-handle" aria-label={`拖动分组：${section.title}`} {...sortable.attributes} {...sortable.listeners}>
          <SvgIcon path={mdiDragVertical} size={16} />
        </span>
      ) : (
        <span className="todo-row-handle is-hidden" />
      )}
      <button type="button" className="todo-section-toggle" aria-expanded={!collapsed} onClick={onToggle}>
        <SvgIcon path={collapsed ? mdiChevronRight : mdiChevronDown} size={16} />
        <span className="todo-section-title">{section.title}</span>
        <span className="todo-section-count">{section.todos.length}</span>
      </button>
      {section.groupId && (
        <button type="button" className="icon-button is-small" aria-label="添加待办" onClick={onAdd}>
          <SvgIcon path={mdiPlus} size={16} />
        </button>
      )}
    </div>
  );
}

/** The inline row a group's add button opens; it commits once, on Enter or when left. */
function DraftRow({ onDone }: { onDone: (text: string) => void }) {
  const done = useRef(false);
  const finish = (text: string) => {
    if (done.current) return;
    done.current = true;
    onDone(text.trim());
  };
  return (
    <div className="todo-row is-draft">
      <span className="todo-row-handle is-hidden" />
      <TodoCheckbox checked={false} disabled label="新待办" />
      <input
        className="todo-draft-input"
        placeholder="无标题"
        aria-label="新待办名称"
        autoFocus
        onKeyDown={(event) => {
          if (event.key === "Enter") finish(event.currentTarget.value);
          else if (event.key === "Escape") finish("");
        }}
        onBlur={(event) => finish(event.currentTarget.value)}
      />
    </div>
  );
}
