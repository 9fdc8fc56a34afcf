import { Button, DatePicker, Form, Input, InputNumber, Modal, Select, Switch, TimePicker } from "antd";
import type { Dayjs } from "dayjs";
import { useMemo, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import { selectableTaskLists } from "../data/appState";
import { isGone } from "../model/status";
import { listSort, taskListType } from "../model/listContents";
import { EventIcon } from "../kit/EventIcon";
import { QUADRANT_OPTIONS, normalizeTodoQuadrant } from "../schedule/quadrants";
import {
  CROSS_DAY_REPEAT_TYPES,
  INTERVAL_UNIT_OPTIONS,
  MAX_REPEAT_INTERVAL,
  REPEAT_TYPE_OPTIONS,
  SINGLE_DAY_REPEAT_TYPES,
  isIntervalRepeatType,
  minimumSmartRepeatInterval,
  type RepeatType,
} from "../schedule/repeat";
import "./todos.css";

const DATE_FORMAT = "YYYY年M月D日";
const REMINDER_CHOICES = [
  { value: "", label: "不提醒" },
  { value: "0", label: "准时" },
  { value: "10", label: "提前 10 分钟" },
  { value: "30", label: "提前 30 分钟" },
  { value: "1440", label: "提前 1 天" },
];

type Mode = "DATE" | "RANGE";
type EndMode = "never" | "date" | "count";

interface Draft {
  name: string;
  listId: string;
  mode: Mode;
  start: Dayjs | null;
  end: Dayjs | null;
  allDay: boolean;
  startTime: Dayjs | null;
  endTime: Dayjs | null;
  reminder: string;
  repeat: RepeatType;
  interval: number;
  unit: string;
  skipHolidays: boolean;
  endMode: EndMode;
  endDate: Dayjs | null;
  endCount: number;
  quadrant: string;
  groupId: string;
  eventId: string;
  description: string;
}

const key = (value: Dayjs | null) => (value ? value.format("YYYY-MM-DD") : "");
const time = (value: Dayjs | null) => (value ? value.format("HH:mm") : "");

/** The new-todo dialog the store opens (from a quadrant's add button, among others). */
export function TodoModalContainer() {
  const { state, actions } = useAppState();
  const modal = state.ui.modal;
  const todoLists = useMemo(
    () => selectableTaskLists(state.data).filter((list) => taskListType(list) === "TODO"),
    [state.data],
  );
  const [draft, setDraft] = useState<Draft>(() => ({
    name: "",
    listId: todoLists.find((list) => list.id === state.ui.selectedTaskListId)?.id ?? todoLists[0]?.id ?? "",
    mode: "DATE",
    start: null,
    end: null,
    allDay: false,
    startTime: null,
    endTime: null,
    reminder: "",
    repeat: "NONE",
    interval: 1,
    unit: "DAY",
    skipHolidays: false,
    endMode: "never",
    endDate: null,
    endCount: 10,
    quadrant: normalizeTodoQuadrant(modal.type === "todo" ? modal.quadrant : null),
    groupId: "",
    eventId: "",
    description: "",
  }));
  const set = (fields: Partial<Draft>) => setDraft((current) => ({ ...current, ...fields }));
  const groups = listSort(state.data.todo_groups.filter((group) => group.task_list_id === draft.listId && !isGone(group)));
  const events = state.data.focus_items.filter((event) => !isGone(event));
  const crossDay = draft.mode === "RANGE";
  const repeatTypes = crossDay ? CROSS_DAY_REPEAT_TYPES : SINGLE_DAY_REPEAT_TYPES;
  const smartMinimum =
    draft.repeat === "CROSS_DAY_SMART" ? minimumSmartRepeatInterval(key(draft.start), key(draft.end), draft.unit) : 1;

  const submit = () => {
    if (state.ui.loading) return;
    void actions.saveTodo({
      name: draft.name,
      task_list_id: draft.listId,
      schedule_mode: draft.mode,
      due_date: key(draft.start),
      end_date: crossDay ? key(draft.end) : "",
      is_all_day: crossDay && draft.allDay,
      due_time: crossDay && draft.allDay ? "" : time(draft.startTime),
      end_time: crossDay && draft.allDay ? "" : time(draft.endTime),
      reminder: draft.reminder,
      repeat_type: draft.repeat,
      repeat_days: isIntervalRepeatType(draft.repeat) ? Math.max(draft.interval, smartMinimum) : "",
      repeat_interval_unit: crossDay && draft.repeat !== "NONE" ? draft.unit : "",
      skip_legal_holidays: draft.skipHolidays,
      repeat_end_date: draft.repeat !== "NONE" && draft.endMode === "date" ? key(draft.endDate) : "",
      repeat_end_count: draft.repeat !== "NONE" && draft.endMode === "count" ? draft.endCount : "",
      quadrant: draft.quadrant,
      group_id: draft.groupId,
      linked_event_id: draft.eventId,
      description: draft.description,
    });
  };

  return (
    <Modal
      open
      title="新建待办"
      onCancel={actions.closeModal}
      width={560}
      centered
      maskClosable={false}
      // A tall form scrolls inside the dialog so its save button stays on a 720 px window.
      styles={{ body: { maxHeight: "calc(100vh - 200px)", overflowY: "auto", paddingRight: 4 } }}
      footer={
        <Button type="primary" loading={state.ui.loading} onClick={submit}>
          保存
        </Button>
      }
    >
      <Form layout="vertical" className="todo-form" onFinish={submit} requiredMark={false}>
        <Form.Item label="待办名称 *">
          <Input autoFocus placeholder="输入待办名称" value={draft.name} onChange={(event) => set({ name: event.target.value })} onPressEnter={submit} />
        </Form.Item>
        <Form.Item label="所属清单">
          <Select
            value={draft.listId || undefined}
            placeholder="选择清单"
            options={todoLists.map((list) => ({ value: list.id, label: list.name || "未命名清单" }))}
            onChange={(listId: string) => set({ listId, groupId: "" })}
          />
        </Form.Item>

        <h3 className="todo-form-section">时间设置</h3>
        <div className="todo-form-grid">
          <Form.Item label="日期模式">
            <Select
              value={draft.mode}
              options={[
                { value: "DATE", label: "单日" },
                { value: "RANGE", label: "跨天" },
              ]}
              onChange={(mode: Mode) =>
                set({ mode, repeat: "NONE", endMode: "never", allDay: mode === "RANGE", end: mode === "RANGE" ? draft.end : null })
              }
            />
          </Form.Item>
          <Form.Item label={crossDay ? "开始日期" : "日期"}>
            <DatePicker
              format={DATE_FORMAT}
              placeholder="选择日期"
              value={draft.start}
              onChange={(start: Dayjs | null) => set({ start, end: start && draft.end && draft.end.isBefore(start, "day") ? start : draft.end })}
            />
          </Form.Item>
          {crossDay && (
            <Form.Item label="结束日期">
              <DatePicker
                format={DATE_FORMAT}
                placeholder="选择结束日期"
                value={draft.end}
                disabledDate={(day) => !!draft.start && day.isBefore(draft.start, "day")}
                onChange={(end: Dayjs | null) => set({ end })}
              />
            </Form.Item>
          )}
          {crossDay && (
            <Form.Item label="仅日期（全天）">
              <Switch checked={draft.allDay} onChange={(allDay) => set({ allDay })} />
            </Form.Item>
          )}
          {!(crossDay && draft.allDay) && (
            <>
              <Form.Item label={crossDay ? "开始时间" : "时间"}>
                <TimePicker format="HH:mm" value={draft.startTime} onChange={(startTime: Dayjs | null) => set({ startTime })} />
              </Form.Item>
              <Form.Item label="结束时间">
                <TimePicker format="HH:mm" value={draft.endTime} onChange={(endTime: Dayjs | null) => set({ endTime })} />
              </Form.Item>
            </>
          )}
          <Form.Item label="提醒">
            <Select value={draft.reminder} options={REMINDER_CHOICES} onChange={(reminder: string) => set({ reminder })} />
          </Form.Item>
        </div>

        <h3 className="todo-form-section">重复设置</h3>
        <div className="todo-form-grid">
          <Form.Item label="重复模式">
            <Select
              value={draft.repeat}
              options={repeatTypes.map((type) => ({ value: type, label: REPEAT_TYPE_OPTIONS.find((option) => option.value === type)!.formLabel }))}
              onChange={(repeat: RepeatType) => set({ repeat })}
            />
          </Form.Item>
          {isIntervalRepeatType(draft.repeat) && (
            <Form.Item label="重复间隔">
              <span className="schedule-interval">
                <InputNumber min={smartMinimum} max={MAX_REPEAT_INTERVAL} value={Math.max(draft.interval, smartMinimum)} onChange={(value) => set({ interval: Number(value) || 1 })} />
                {crossDay ? (
                  <Select value={draft.unit} options={[...INTERVAL_UNIT_OPTIONS]} onChange={(unit: string) => set({ unit })} style={{ width: 72 }} />
                ) : (
                  "天"
                )}
              </span>
            </Form.Item>
          )}
          {(draft.repeat === "CUSTOM" || draft.repeat === "CROSS_DAY_CUSTOM") && (
            <Form.Item label="遇法定节假日顺延">
              <Switch checked={draft.skipHolidays} onChange={(skipHolidays) => set({ skipHolidays })} />
            </Form.Item>
          )}
          {draft.repeat !== "NONE" && (
            <Form.Item label="结束重复">
              <Select
                value={draft.endMode}
                options={[
                  { value: "never", label: "永不" },
                  { value: "date", label: "指定日期" },
                  { value: "count", label: "指定次数" },
                ]}
                onChange={(endMode: EndMode) => set({ endMode })}
              />
            </Form.Item>
          )}
          {draft.repeat !== "NONE" && draft.endMode === "date" && (
            <Form.Item label="结束日期">
              <DatePicker
                format={DATE_FORMAT}
                placeholder="选择日期"
                value={draft.endDate}
                disabledDate={(day) => !!draft.start && day.isBefore(draft.start, "day")}
                onChange={(endDate: Dayjs | null) => set({ endDate })}
              />
            </Form.Item>
          )}
          {draft.repeat !== "NONE" && draft.endMode === "count" && (
            <Form.Item label="重复次数">
              <span className="schedule-interval">
                <InputNumber min={1} value={draft.endCount} onChange={(value) => set({ endCount: Math.max(1, Math.floor(Number(value) || 1)) })} />
                次（含首次）
              </span>
            </Form.Item>
          )}
        </div>

        <h3 className="todo-form-section">分类与关联</h3>
        <div className="todo-form-grid">
          <Form.Item label="四象限">
            <Select value={draft.quadrant} options={QUADRANT_OPTIONS.map((option) => ({ value: option.value, label: option.label }))} onChange={(quadrant: string) => set({ quadrant })} />
          </Form.Item>
          {groups.length > 0 && (
            <Form.Item label="分组">
              <Select
                value={draft.groupId}
                options={[{ value: "", label: "无分组" }, ...groups.map((group) => ({ value: group.id, label: group.name || "未命名分组" }))]}
                onChange={(groupId: string) => set({ groupId })}
              />
            </Form.Item>
          )}
          <Form.Item label="关联事件">
            <Select
              showSearch
              value={draft.eventId}
              optionFilterProp="search"
              options={[
                { value: "", label: "无关联", search: "无关联" },
                ...events.map((event) => ({
                  value: event.id,
                  search: String(event.name ?? "").toLowerCase(),
                  label: (
                    <span className="todo-form-event">
                      <EventIcon icon={String(event.icon ?? "")} size={16} />
                      {event.name || "未命名事件"}
                    </span>
                  ),
                })),
              ]}
              filterOption={(input, option) => String(option?.search ?? "").includes(input.trim().toLowerCase())}
              onChange={(eventId: string) => set({ eventId })}
            />
          </Form.Item>
        </div>

        <h3 className="todo-form-section">补充说明</h3>
        <Input.TextArea placeholder="输入描述内容" autoSize={{ minRows: 3 }} value={draft.description} onChange={(event) => set({ description: event.target.value })} />
      </Form>
    </Modal>
  );
}

export default TodoModalContainer;
