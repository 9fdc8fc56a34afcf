import { mdiPlus } from "@mdi/js";
import { App, Dropdown } from "antd";
import type { TaskList } from "../model/entities";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import type { TaskListKind } from "../model/taskListKinds";
import type { SidebarSection } from "./tasksPageModel";

interface TaskListSidebarProps {
  sections: readonly SidebarSection[];
  selectedId: string | null;
  onSelect: (listId: string) => void;
  onCreate: (kind: TaskListKind) => void;
  onEdit: (listId: string) => void;
  onDelete: (list: TaskList) => void;
}

const DELETE_TEXTS: Record<TaskListKind, (name: string) => string> = {
  TODO: (name) => `确定删除「${name}」吗？清单内的待办会移入最近删除。`,
  GOAL: (name) => `确定删除「${name}」吗？清单内的目标与计划会一并删除。`,
  NORMAL: (name) => `确定删除「${name}」吗？清单内的事件会移动到未分类。`,
};

/** The Tasks page's list column: one section per kind of list, each entry with its count. */
export function TaskListSidebar({ sections, selectedId, onSelect, onCreate, onEdit, onDelete }: TaskListSidebarProps) {
  const { modal } = App.useApp();
  const isEmpty = sections.every((section) => section.entries.length === 0);

  const confirmDelete = (list: TaskList, kind: TaskListKind, name: string) => {
    modal.confirm({
      title: "删除清单？",
      content: DELETE_TEXTS[kind](name),
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      centered: true,
      onOk: () => onDelete(list),
    });
  };

  return (
    <div className="task-list-sidebar">
      <div className="task-list-sidebar-title">
        <span>清单</span>
        <button type="button" className="icon-button" title="新建清单" onClick={() => onCreate("NORMAL")}>
          <SvgIcon path={mdiPlus} size={18} />
        </button>
      </div>
      {isEmpty && <p className="task-list-sidebar-empty">暂无清单</p>}
      {sections.map((section) => (
        <section key={section.kind} className="task-list-section" aria-label={section.title}>
          <div className="task-list-section-head">
            <span className="task-list-section-title">{section.title}</span>
            <span className="task-list-section-count">{section.entries.length}</span>
            <button
              type="button"
              className="icon-button is-small"
              title={`新建${section.title}`}
              onClick={() => onCreate(section.kind)}
            >
              <SvgIcon path={mdiPlus} size={16} />
            </button>
          </div>
          {section.entries.map((entry) => (
            <Dropdown
              key={entry.id}
              trigger={["contextMenu"]}
              menu={{
                items: [
                  { key: "edit", label: "编辑" },
                  { key: "delete", label: "删除", danger: true },
                ],
                onClick: ({ key }) =>
                  key === "edit" ? onEdit(entry.id) : confirmDelete(entry.list, entry.kind, entry.name),
              }}
            >
              <button
                type="button"
                className={`task-list-entry${entry.id === selectedId ? " is-selected" : ""}`}
                aria-current={entry.id === selectedId ? "true" : undefined}
                onClick={() => onSelect(entry.id)}
              >
                <EventIcon icon={entry.iconKey} size={20} className="task-list-entry-icon" />
                <span className="task-list-entry-name">{entry.name}</span>
                <span className="task-list-entry-count">{entry.count}</span>
              </button>
            </Dropdown>
          ))}
        </section>
      ))}
    </div>
  );
}
