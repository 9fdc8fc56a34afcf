import { mdiClose } from "@mdi/js";
import { Button, Input, Modal } from "antd";
import { useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { TaskList } from "../model/entities";
import { isGone } from "../model/status";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { IconPicker } from "../kit/IconPicker";
import {
  requestedTaskListKind,
  taskListIconKey,
  taskListKind,
  taskListTypeOption,
  taskListTypeOptions,
  type TaskListKind,
} from "../model/taskListKinds";
import "./lists.css";

export interface TaskListForm {
  task_list_id: string;
  name: string;
  type: TaskListKind;
  icon: string;
}

const NAME_PLACEHOLDERS: Record<TaskListKind, string> = {
  TODO: "如：生活待办",
  GOAL: "如：2026 年度目标",
  NORMAL: "如：好好工作",
};

interface TaskListEditorProps {
  /** The id of the list being edited, or null for a new one. */
  editingId: string | null;
  /** The stored list of that id, when it still exists. */
  list: TaskList | null;
  /** The kind the caller asked a new list to have. */
  requestedKind: string | null | undefined;
  busy: boolean;
  onSave: (form: TaskListForm) => void;
  onClose: () => void;
}

/**
 * The list editor: icon, name and, for a new list, its kind. An existing list keeps its kind; a
 * new one wears its kind's default icon until the user picks another.
 */
export function TaskListEditor({ editingId, list, requestedKind, busy, onSave, onClose }: TaskListEditorProps) {
  const creating = editingId === null;
  const [kind, setKind] = useState<TaskListKind>(() => (list ? taskListKind(list) : requestedTaskListKind(requestedKind)));
  const [name, setName] = useState(() => list?.name ?? "");
  const [pickedIcon, setPickedIcon] = useState<string | null>(() => (list ? taskListIconKey(list) : null));
  const [pickerOpen, setPickerOpen] = useState(false);
  const icon = pickedIcon ?? taskListTypeOption(kind).defaultIconKey;

  const submit = () => {
    if (busy) return;
    onSave({ task_list_id: editingId ?? "", name, type: kind, icon });
  };

  return (
    <div className="task-list-editor">
      <div className="task-list-editor-head">
        <button type="button" className="circle-button" aria-label="关闭" title="关闭" onClick={onClose}>
          <SvgIcon path={mdiClose} size={18} />
        </button>
        <h2 className="task-list-editor-title">{creating ? "新建清单" : "编辑清单"}</h2>
        <Button type="primary" loading={busy} onClick={submit}>
          保存
        </Button>
      </div>
      <form
        className="task-list-editor-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <div className="task-list-editor-name-row">
          <button type="button" className="task-list-editor-icon" title="选择图标" onClick={() => setPickerOpen(true)}>
            <EventIcon icon={icon} size={28} />
          </button>
          <label className="field">
            <span className="field-label">清单名称 *</span>
            <Input
              name="name"
              value={name}
              maxLength={60}
              placeholder={NAME_PLACEHOLDERS[kind]}
              onChange={(event) => setName(event.target.value)}
              onPressEnter={submit}
              autoFocus
            />
          </label>
        </div>
        {creating && (
          <fieldset className="task-list-kind-section">
            <legend className="field-label">清单类型</legend>
            <div className="task-list-kind-cards" role="radiogroup" aria-label="清单类型">
              {taskListTypeOptions.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  role="radio"
                  aria-checked={kind === option.value}
                  className={`task-list-kind-card${kind === option.value ? " is-selected" : ""}`}
                  onClick={() => setKind(option.value)}
                >
                  <img src={option.iconAsset} alt="" width={40} height={40} />
                  <span className="kind-card-text">
                    <span className="kind-card-title">
                      {option.title}
                      <span className="kind-card-subtitle">{option.subtitle}</span>
                    </span>
                    <span className="kind-card-description">{option.description}</span>
                    <span className="kind-card-tags">
                      {option.tags.map((tag) => (
                        <span key={tag} className="kind-card-tag">
                          {tag}
                        </span>
                      ))}
                    </span>
                  </span>
                </button>
              ))}
            </div>
          </fieldset>
        )}
      </form>
      <IconPicker
        open={pickerOpen}
        value={icon}
        onChoose={setPickedIcon}
        onClose={() => setPickerOpen(false)}
      />
    </div>
  );
}

/** The list editor over the store: opened by the store's "task-list" dialog state. */
export function TaskListModalContainer() {
  const { state, actions } = useAppState();
  const modal = state.ui.modal;
  if (modal.type !== "task-list") return null;
  const editingId = modal.taskListId || null;
  const stored = editingId ? state.data.task_lists.find((item) => item.id === editingId) : undefined;
  // A list deleted meanwhile (by a sync) is still addressed by id: saving then says it is gone.
  const list = stored && !isGone(stored) ? stored : null;
  return (
    <Modal open onCancel={actions.closeModal} footer={null} closable={false} width={620} centered maskClosable={false}>
      <TaskListEditor
        key={editingId ?? "new"}
        editingId={editingId}
        list={list}
        requestedKind={modal.taskListType}
        busy={state.ui.loading}
        onSave={(form) => void actions.saveTaskList(form)}
        onClose={actions.closeModal}
      />
    </Modal>
  );
}
