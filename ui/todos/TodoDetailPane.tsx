import { mdiBellOutline, mdiCalendarBlankOutline, mdiCheck, mdiDotsHorizontal, mdiFileTreeOutline, mdiFlag, mdiRepeat } from "@mdi/js";
import { App, Dropdown, Input, Popover, Tag, Tooltip } from "antd";
import { useEffect, useState, type CSSProperties } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { TaskList, Todo } from "../model/entities";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { formatTodoDue } from "../schedule/labels";
import { QUADRANT_OPTIONS, normalizeTodoQuadrant, todoQuadrantColor } from "../schedule/quadrants";
import { normalizeTodoScheduleFields, validateTodoSchedule } from "../schedule/scheduleRules";
import { isTodoOverdue, normalizeTodoDate } from "../schedule/todoDates";
import { taskListIconKey } from "../model/taskListKinds";
import { SubTodoList } from "./SubTodoList";
import { TodoSchedulePopover, type SchedulePage } from "./TodoSchedulePopover";
import { UNGROUPED_TITLE, isAbandonedTodo, isCompletedTodo, subTodosOf, todoRepeats, type TodoListScope } from "./todoViewModel";
import { useTodoCommands } from "./useTodoCommands";

interface TodoDetailPaneProps {
  todo: Todo;
  list: TaskList;
  scope: TodoListScope;
  onClose: () => void;
}

function shownNote(todo: Todo): string {
  if (typeof todo.note === "string" && todo.note !== "") return todo.note;
  return typeof todo.description === "string" ? todo.description : "";
}

/** One todo, edited field by field; each edit saves the whole changed todo. */
export function TodoDetailPane({ todo, list, scope }: TodoDetailPaneProps) {
  const { actions } = useAppState();
  const { message } = App.useApp();
  const commands = useTodoCommands();
  const [showSubTodos, setShowSubTodos] = useState(true);
  const [schedulePage, setSchedulePage] = useState<SchedulePage | null>(null);
  const [title, setTitle] = useState(todo.name ?? "");
  const [note, setNote] = useState(shownNote(todo));
  useEffect(() => setTitle(todo.name ?? ""), [todo.name]);
  useEffect(() => setNote(shownNote(todo)), [todo.note, todo.description]);

  const completed = isCompletedTodo(todo);
  const abandoned = isAbandonedTodo(todo);
  const hasDate = normalizeTodoDate(todo.due_date) !== "";
  const quadrant = normalizeTodoQuadrant(todo.quadrant);
  const group = scope.groups.find((candidate) => candidate.id === todo.group_id) ?? null;
  const subTodos = subTodosOf(scope, todo.id);
  const save = (fields: Partial<Todo>) => void actions.updateTodo({ ...todo, ...fields });

  const saveSchedule = (copy: Todo) => {
    const refusal = validateTodoSchedule(copy);
    if (refusal) {
      void message.error(refusal);
      return;
    }
    setSchedulePage(null);
    void actions.updateTodo(normalizeTodoScheduleFields(copy, { previous: todo }));
  };
  const openSchedule = (page: SchedulePage) => setSchedulePage((current) => (current === page ? null : page));

  const schedule = schedulePage && (
    <TodoSchedulePopover key={`${todo.id}:${schedulePage}`} todo={todo} initialPage={schedulePage} onSave={saveSchedule} onClose={() => setSchedulePage(null)} />
  );

  return (
    <div className={`todo-detail${completed ? " is-completed" : ""}${abandoned ? " is-abandoned" : ""}`} aria-label="待办详情">
      <div className="todo-detail-toolbar">
        <Tooltip title="子待办" placement="bottom" mouseEnterDelay={0.4}>
          <button
            type="button"
            className={`icon-button${showSubTodos ? " is-active" : ""}`}
            aria-label="子待办"
            aria-pressed={showSubTodos}
            onClick={() => setShowSubTodos(!showSubTodos)}
          >
            <SvgIcon path={mdiFileTreeOutline} size={18} />
          </button>
        </Tooltip>
        <Popover
          open={schedulePage !== null}
          onOpenChange={(open) => !open && setSchedulePage(null)}
          trigger="click"
          placement="bottomLeft"
          arrow={false}
          content={schedule}
          destroyOnHidden
          styles={{ container: { padding: 0 } }}
        >
          <span className="todo-detail-chips">
            <button
              type="button"
              className={`todo-date-pill${hasDate ? "" : " is-empty"}${isTodoOverdue(todo) ? " is-overdue" : ""}`}
              aria-label={`日期：${formatTodoDue(todo)}`}
              onClick={() => openSchedule("date")}
            >
              <SvgIcon path={mdiCalendarBlankOutline} size={14} />
              {formatTodoDue(todo)}
            </button>
            {typeof todo.reminders === "string" && todo.reminders.trim() !== "" && (
              <button type="button" className="todo-chip" aria-label="提醒" onClick={() => openSchedule("reminder")}>
                <SvgIcon path={mdiBellOutline} size={14} />
              </button>
            )}
            {todoRepeats(todo) && (
              <button type="button" className="todo-chip" aria-label="重复" onClick={() => openSchedule("repeat")}>
                <SvgIcon path={mdiRepeat} size={14} />
              </button>
            )}
          </span>
        </Popover>
        <span className="todo-detail-spacer" />
        <Dropdown
          trigger={["click"]}
          placement="bottomRight"
          menu={{
            selectable: true,
            selectedKeys: [quadrant],
            items: QUADRANT_OPTIONS.map((option) => ({
              key: option.value,
              icon: <SvgIcon path={mdiFlag} size={16} className="quadrant-flag" />,
              label: (
                <span className="menu-label-with-tick" style={{ "--quadrant-color": option.color } as CSSProperties}>
                  {option.label}
                  {option.value === quadrant && <SvgIcon path={mdiCheck} size={14} />}
                </span>
              ),
              style: { "--quadrant-color": option.color } as CSSProperties,
            })),
            onClick: ({ key }) => save({ quadrant: key }),
          }}
        >
          <button type="button" className="icon-button" aria-label="优先级" style={{ color: todoQuadrantColor(todo.quadrant) }}>
            <SvgIcon path={mdiFlag} size={18} />
          </button>
        </Dropdown>
      </div>

      <div className="todo-detail-body">
        <input
          className="todo-detail-title"
          placeholder="待办标题"
          aria-label="待办标题"
          value={title}
          onChange={(event) => setTitle(event.target.value)}
          onBlur={() => {
            const trimmed = title.trim();
            if (trimmed !== (todo.name ?? "")) save({ name: trimmed });
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.nativeEvent.isComposing) event.currentTarget.blur();
          }}
        />
        {abandoned && <Tag className="todo-detail-badge">已放弃</Tag>}
        <Input.TextArea
          className="todo-detail-note"
          placeholder="描述"
          aria-label="描述"
          variant="borderless"
          autoSize={{ minRows: 2 }}
          value={note}
          onChange={(event) => setNote(event.target.value)}
          onBlur={() => {
            const trimmed = note.trim();
            if (trimmed !== shownNote(todo)) save({ note: trimmed, description: trimmed });
          }}
        />
        {showSubTodos && <SubTodoList parent={todo} subTodos={subTodos} />}
      </div>

      <div className="todo-detail-footer">
        <Dropdown
          trigger={["click"]}
          placement="topLeft"
          menu={{
            items: [
              { key: "", label: <span className="menu-label-with-tick">{UNGROUPED_TITLE}{!group && <SvgIcon path={mdiCheck} size={14} />}</span> },
              ...scope.groups.map((candidate) => ({
                key: candidate.id,
                label: (
                  <span className="menu-label-with-tick">
                    {candidate.name || "未命名分组"}
                    {group?.id === candidate.id && <SvgIcon path={mdiCheck} size={14} />}
                  </span>
                ),
              })),
            ],
            onClick: ({ key }) => save({ group_id: key === "" ? null : key }),
          }}
        >
          <button type="button" className="todo-detail-place" aria-label="所属分组">
            <EventIcon icon={taskListIconKey(list)} size={16} />
            <span>
              {list.name || "未命名清单"} / {group ? group.name || "未命名分组" : UNGROUPED_TITLE}
            </span>
          </button>
        </Dropdown>
        <Dropdown
          trigger={["click"]}
          placement="topRight"
          menu={{
            items: [
              { key: "focus", label: "开始专注" },
              ...(abandoned ? [] : [{ key: "abandon", label: "放弃本次" }]),
              { key: "duplicate", label: "创建副本" },
              { key: "delete", label: "删除", danger: true },
            ],
            onClick: ({ key }) => {
              if (key === "focus") commands.startFocus(todo);
              else if (key === "abandon") commands.abandon(todo);
              else if (key === "duplicate") void actions.duplicateTodo(todo);
              else commands.remove(todo, false);
            },
          }}
        >
          <button type="button" className="icon-button" aria-label="更多操作">
            <SvgIcon path={mdiDotsHorizontal} size={18} />
          </button>
        </Dropdown>
      </div>
    </div>
  );
}
