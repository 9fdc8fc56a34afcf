import { mdiArrowDown, mdiArrowUp, mdiClose, mdiDeleteOutline, mdiPlus } from "@mdi/js";
import { Button, ColorPicker, Input, InputNumber, Modal, Segmented, Select, Switch } from "antd";
import { useEffect, useState } from "react";
import { useAppState } from "../data/AppStateProvider";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { liveTokens } from "../kit/themeTokens";
import { IconPicker } from "../kit/IconPicker";
import type { FocusItem, TaskList } from "../model/entities";
import { taskListType } from "../model/listContents";
import type { PropertyDefinition } from "../model/properties";
import { isGone } from "../model/status";
import { now as clockNow } from "../schedule/clock";
import { draftOf, editorIconKey, moveProperty, newPropertyDraft, normalizeEditorProperties, replaceProperty, withSortOrder, type PropertyDraft } from "./propertyEditing";
import { propertySummary } from "./propertyTypes";
import { PropertyEditor, PropertyTypePicker } from "./PropertyEditor";
import "./events.css";

export function normalLists(lists: readonly TaskList[]): TaskList[] {
  return lists.filter((list) => list && !isGone(list) && taskListType(list) !== "TODO" && taskListType(list) !== "GOAL");
}

interface EventEditorProps {
  event: FocusItem | null;
  lists: TaskList[];
  preselectedListId: string;
  properties: PropertyDefinition[];
  busy: boolean;
  onPropertiesChange: (properties: PropertyDefinition[]) => void;
  onSave: (form: Record<string, string>, properties: PropertyDefinition[]) => void;
  onClose: () => void;
}

const VIEW_TYPES = [
  { value: "monthly", label: "月视图" },
  { value: "weekly", label: "周视图" },
  { value: "compact", label: "紧凑" },
];

type PropertyStep = { step: "type" } | { step: "edit"; draft: PropertyDraft; isNew: boolean; base?: PropertyDefinition };

/** Every field of an event and its property list. */
export function EventEditor({ event, lists, preselectedListId, properties, busy, onPropertiesChange, onSave, onClose }: EventEditorProps) {
  const primary = liveTokens().primary;
  const [icon, setIcon] = useState(() => editorIconKey(event?.icon));
  const [name, setName] = useState(() => (typeof event?.name === "string" ? event.name : ""));
  const [listId, setListId] = useState(preselectedListId);
  const [color, setColor] = useState(() => (typeof event?.color === "string" && /^#[0-9a-f]{6}$/i.test(event.color) ? event.color : primary));
  const [tags, setTags] = useState(() => (typeof event?.tags === "string" ? event.tags : ""));
  const [quick, setQuick] = useState(event?.is_quick_record === true);
  const [focus, setFocus] = useState(event?.enable_focus === true);
  const [timerMode, setTimerMode] = useState(event?.focus_item_mode === "timer" ? "timer" : "pomodoro");
  const [target, setTarget] = useState<number>(typeof event?.target_duration === "number" && event.target_duration > 0 ? event.target_duration : 25);
  const [rest, setRest] = useState<number>(typeof event?.rest_duration === "number" && event.rest_duration > 0 ? event.rest_duration : 5);
  const [viewType, setViewType] = useState(() => (VIEW_TYPES.some((type) => type.value === event?.view_type) ? (event?.view_type as string) : "monthly"));
  const [actionMode, setActionMode] = useState(typeof event?.action_mode === "string" && event.action_mode.toLowerCase() === "focus" ? "focus" : "record");
  const [pickerOpen, setPickerOpen] = useState(false);
  const [propertyStep, setPropertyStep] = useState<PropertyStep | null>(null);

  const pomodoro = focus && timerMode === "pomodoro";
  const submit = () => {
    if (busy) return;
    onSave(
      {
        event_id: event?.id ?? "",
        task_list_id: listId,
        name,
        icon,
        color,
        tags,
        is_quick_record: quick ? "on" : "",
        enable_focus: focus ? "on" : "",
        timer_mode: timerMode,
        target_duration: pomodoro ? String(target) : "",
        rest_duration: pomodoro ? String(rest) : "",
        view_type: viewType,
        action_mode: actionMode,
      },
      withSortOrder(properties),
    );
  };

  return (
    <div className="event-editor">
      <div className="editor-head">
        <button type="button" className="circle-button" aria-label="关闭" title="关闭" onClick={onClose}>
          <SvgIcon path={mdiClose} size={18} />
        </button>
        <h2 className="editor-head-title">{event ? "编辑事件" : "新建事件"}</h2>
        <Button type="primary" loading={busy} onClick={submit}>
          保存
        </Button>
      </div>
      <div className="event-editor-body">
        <div className="event-editor-name-row">
          <button type="button" className="event-editor-icon" title="选择图标" aria-label="选择图标" onClick={() => setPickerOpen(true)}>
            <EventIcon icon={icon} size={28} />
          </button>
          <label className="field">
            <span className="field-label">事件名称</span>
            <Input value={name} autoFocus maxLength={40} placeholder="如：跑步、早餐、记账" onChange={(change) => setName(change.target.value)} onPressEnter={submit} />
          </label>
        </div>
        <div className="field-pair">
          <label className="field">
            <span className="field-label">所属清单</span>
            <Select
              value={listId || undefined}
              placeholder="请选择清单"
              onChange={setListId}
              options={lists.map((list) => ({ value: list.id, label: list.name || "未命名清单" }))}
            />
          </label>
          <div className="field">
            <span className="field-label">主题色</span>
            <ColorPicker value={color} format="hex" disabledAlpha showText onChangeComplete={(value) => setColor(value.toHexString().slice(0, 7))} />
          </div>
        </div>
        <label className="field">
          <span className="field-label">分类标签</span>
          <Input value={tags} placeholder="用逗号分隔" onChange={(change) => setTags(change.target.value)} />
        </label>

        <section className="editor-section">
          <h3>快速记录</h3>
          <div className="field-row">
            <span>启用快速记录</span>
            <Switch checked={quick} onChange={setQuick} aria-label="启用快速记录" />
          </div>
        </section>
        <section className="editor-section">
          <h3>专注设置</h3>
          <div className="field-row">
            <span>启用专注计时</span>
            <Switch checked={focus} onChange={setFocus} aria-label="启用专注计时" />
          </div>
          {focus && (
            <div className="field-row">
              <span>计时模式</span>
              <Segmented value={timerMode} onChange={(value) => setTimerMode(String(value))} options={[{ value: "pomodoro", label: "番茄钟" }, { value: "timer", label: "计时器" }]} />
            </div>
          )}
          {pomodoro && (
            <div className="field-pair">
              <label className="field">
                <span className="field-label">专注时长</span>
                <InputNumber min={1} max={600} value={target} suffix="分钟" style={{ width: "100%" }} onChange={(value) => setTarget(typeof value === "number" && value >= 1 ? value : 25)} />
              </label>
              <label className="field">
                <span className="field-label">休息时长</span>
                <InputNumber min={1} max={120} value={rest} suffix="分钟" style={{ width: "100%" }} onChange={(value) => setRest(typeof value === "number" && value >= 1 ? value : 5)} />
              </label>
            </div>
          )}
        </section>
        <section className="editor-section">
          <h3>显示设置</h3>
          <div className="field-row">
            <span>视图样式</span>
            <Segmented value={viewType} onChange={(value) => setViewType(String(value))} options={VIEW_TYPES} />
          </div>
          <div className="field-row">
            <span>按钮行为</span>
            <Segmented value={actionMode} onChange={(value) => setActionMode(String(value))} options={[{ value: "record", label: "记录" }, { value: "focus", label: "专注" }]} />
          </div>
        </section>
        <section className="editor-section">
          <h3>动态属性</h3>
          {properties.length === 0 && <p className="editor-hint">添加属性后，每条记录都可以填写这些内容，例如金额、评分或心情。</p>}
          <ul className="property-rows">
            {properties.map((property, index) => {
              const open = () => setPropertyStep({ step: "edit", draft: draftOf(property), isNew: false, base: property });
              return (
                <li key={property.id} className="property-row">
                  <div
                    className="property-row-main"
                    role="button"
                    tabIndex={0}
                    onClick={open}
                    onKeyDown={(key) => {
                      if (key.key === "Enter" || key.key === " ") {
                        key.preventDefault();
                        open();
                      }
                    }}
                  >
                    <span className="property-row-name">{property.name || "未命名属性"}</span>
                    <span className="property-row-summary">{propertySummary(property)}</span>
                  </div>
                  <button type="button" className="icon-button" aria-label="上移" title="上移" disabled={index === 0} onClick={() => onPropertiesChange(moveProperty(properties, index, -1))}>
                    <SvgIcon path={mdiArrowUp} size={16} />
                  </button>
                  <button
                    type="button"
                    className="icon-button"
                    aria-label="下移"
                    title="下移"
                    disabled={index === properties.length - 1}
                    onClick={() => onPropertiesChange(moveProperty(properties, index, 1))}
                  >
                    <SvgIcon path={mdiArrowDown} size={16} />
                  </button>
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={`删除${property.name ?? ""}`}
                    title="删除"
                    onClick={() => onPropertiesChange(properties.filter((entry) => entry.id !== property.id))}
                  >
                    <SvgIcon path={mdiDeleteOutline} size={16} />
                  </button>
                </li>
              );
            })}
          </ul>
          <Button type="dashed" block icon={<SvgIcon path={mdiPlus} size={16} />} onClick={() => setPropertyStep({ step: "type" })}>
            添加属性
          </Button>
        </section>
      </div>
      <IconPicker open={pickerOpen} value={icon} onChoose={setIcon} onClose={() => setPickerOpen(false)} />
      {propertyStep?.step === "type" && (
        <PropertyTypePicker
          onClose={() => setPropertyStep(null)}
          onChoose={(type) => setPropertyStep({ step: "edit", draft: newPropertyDraft(type, clockNow()), isNew: true })}
        />
      )}
      {propertyStep?.step === "edit" && (
        <PropertyEditor
          draft={propertyStep.draft}
          isNew={propertyStep.isNew}
          base={propertyStep.base}
          others={properties.filter((property) => property.id !== propertyStep.draft.id)}
          onBack={() => setPropertyStep({ step: "type" })}
          onClose={() => setPropertyStep(null)}
          onConfirm={(property) => {
            onPropertiesChange(replaceProperty(properties, property));
            setPropertyStep(null);
          }}
        />
      )}
    </div>
  );
}

/** The event editor over the store's "event" dialog; its property list lives in the store's draft. */
export function EventModalContainer() {
  const { state, actions } = useAppState();
  const modal = state.ui.modal;
  const eventId = modal.type === "event" ? modal.eventId : null;
  const stored = eventId ? state.data.focus_items.find((item) => item?.id === eventId && !isGone(item)) ?? null : null;
  const lists = normalLists(state.data.task_lists);
  const primary = liveTokens().primary;

  // Options read from older clients get their label and colour once, when the editor opens.
  useEffect(() => {
    if (modal.type === "event") actions.setDraftProperties(normalizeEditorProperties(state.draftProperties, primary));
  }, [modal.type, eventId]);

  if (modal.type !== "event") return null;
  const selectedList = lists.find((list) => list.id === state.ui.selectedTaskListId);
  const preselected =
    (stored?.task_list_id && lists.some((list) => list.id === stored.task_list_id) ? stored.task_list_id : null) ?? selectedList?.id ?? lists[0]?.id ?? "";
  return (
    <Modal open onCancel={actions.closeModal} footer={null} closable={false} width={620} centered maskClosable={false} className="event-editor-modal">
      <EventEditor
        key={eventId ?? "new"}
        event={stored}
        lists={lists}
        preselectedListId={preselected}
        properties={state.draftProperties}
        busy={state.ui.loading}
        onPropertiesChange={actions.setDraftProperties}
        onSave={(form, properties) => void actions.saveEvent(form, properties)}
        onClose={actions.closeModal}
      />
    </Modal>
  );
}
