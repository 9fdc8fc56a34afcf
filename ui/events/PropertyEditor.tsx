import { mdiClose, mdiPlus } from "@mdi/js";
import { Button, Input, InputNumber, Modal, Select, Switch } from "antd";
import { useState } from "react";
import { SvgIcon } from "../kit/SvgIcon";
import type { PropertyDefinition } from "../model/properties";
import { buildProperty, canConfirmDraft, initialOptionColor, type EditorOption, type PropertyDraft } from "./propertyEditing";
import { PRESET_COLORS } from "./propertyOptions";
import { allowsDisplayCondition, isChoiceType, PROPERTY_TYPES, propertyTypeLabel } from "./propertyTypes";

/** The type picker shown before a new property's editor. */
export function PropertyTypePicker({ onChoose, onClose }: { onChoose: (type: string) => void; onClose: () => void }) {
  return (
    <Modal open title="选择属性类型" onCancel={onClose} footer={null} width={440} centered>
      <div className="property-type-list">
        {PROPERTY_TYPES.map((info) => (
          <button key={info.type} type="button" className="property-type-option" onClick={() => onChoose(info.type)}>
            <span className="property-type-symbol">{info.symbol}</span>
            <span className="property-type-text">
              <span className="property-type-label">{info.label}</span>
              <span className="property-type-example">{info.example}</span>
            </span>
          </button>
        ))}
      </div>
    </Modal>
  );
}

interface OptionPopupProps {
  option: EditorOption | null;
  siblings: EditorOption[];
  propertyId: string;
  onConfirm: (option: EditorOption) => void;
  onClose: () => void;
}

/** Name and colour of one choice option. */
export function OptionPopup({ option, siblings, propertyId, onConfirm, onClose }: OptionPopupProps) {
  const [label, setLabel] = useState(option?.label ?? "");
  const [color, setColor] = useState(() => initialOptionColor(option?.color, siblings));
  const used = new Set(siblings.map((sibling) => sibling.color.toUpperCase()));
  const confirm = () => {
    if (label.trim() === "") return;
    onConfirm({ id: option?.id ?? `${propertyId}_option_${Date.now()}`, label: label.trim(), color });
  };
  return (
    <Modal
      open
      title={option ? "编辑选项" : "添加选项"}
      onCancel={onClose}
      width={400}
      centered
      footer={
        <Button type="primary" disabled={label.trim() === ""} onClick={confirm}>
          确认
        </Button>
      }
    >
      <label className="field">
        <span className="field-label">名称</span>
        <Input value={label} placeholder="选项名称" autoFocus maxLength={30} onChange={(change) => setLabel(change.target.value)} onPressEnter={confirm} />
      </label>
      <div className="option-palette" role="radiogroup" aria-label="选项颜色">
        {PRESET_COLORS.map((preset) => {
          const chosen = preset.toUpperCase() === color.toUpperCase();
          return (
            <button
              key={preset}
              type="button"
              role="radio"
              aria-checked={chosen}
              aria-label={preset}
              className="option-swatch"
              style={{ background: preset }}
              onClick={() => setColor(preset)}
            >
              {chosen ? "✓" : used.has(preset.toUpperCase()) ? "·" : ""}
            </button>
          );
        })}
      </div>
    </Modal>
  );
}

interface PropertyEditorProps {
  draft: PropertyDraft;
  isNew: boolean;
  /** The event's other properties, for display conditions. */
  others: PropertyDefinition[];
  base?: PropertyDefinition;
  onBack: () => void;
  onClose: () => void;
  onConfirm: (property: PropertyDefinition) => void;
}

export function PropertyEditor({ draft: initial, isNew, others, base, onBack, onClose, onConfirm }: PropertyEditorProps) {
  const [draft, setDraft] = useState(initial);
  const [optionEditing, setOptionEditing] = useState<{ option: EditorOption | null } | null>(null);
  const set = (fields: Partial<PropertyDraft>) => setDraft((current) => ({ ...current, ...fields }));
  const type = draft.type;
  const choice = isChoiceType(type);
  const canCondition = allowsDisplayCondition(type) && others.length > 0;

  return (
    <Modal
      open
      onCancel={onClose}
      closable={false}
      width={520}
      centered
      title={
        <div className="editor-head">
          <Button onClick={isNew ? onBack : onClose}>{isNew ? "返回" : "关闭"}</Button>
          <div className="editor-head-title">
            <span>{isNew ? "添加属性" : "编辑属性"}</span>
            <span className="editor-head-subtitle">{propertyTypeLabel(type)}</span>
          </div>
          <Button type="primary" disabled={!canConfirmDraft(draft)} onClick={() => onConfirm(buildProperty(draft, others, base))}>
            确认
          </Button>
        </div>
      }
      footer={null}
    >
      <div className="property-editor">
        <label className="field">
          <span className="field-label">属性名称</span>
          <Input value={draft.name} placeholder="输入名称" autoFocus maxLength={40} onChange={(change) => set({ name: change.target.value })} />
        </label>
        <label className="field">
          <span className="field-label">属性描述</span>
          <Input.TextArea value={draft.description} rows={2} placeholder="选填" onChange={(change) => set({ description: change.target.value })} />
        </label>
        <div className="field-row">
          <span className="field-label">设为必填</span>
          <Switch checked={draft.required} onChange={(required) => set({ required })} aria-label="设为必填" />
        </div>
        {type === "NUMBER" && (
          <div className="field-pair">
            <label className="field">
              <span className="field-label">默认值</span>
              <InputNumber
                value={draft.defaultValue === "" ? null : Number(draft.defaultValue)}
                placeholder="选填"
                style={{ width: "100%" }}
                onChange={(value) => set({ defaultValue: value === null || value === undefined ? "" : String(value) })}
              />
            </label>
            <label className="field">
              <span className="field-label">单位</span>
              <Input value={draft.unit} placeholder="如：分钟、次" maxLength={10} onChange={(change) => set({ unit: change.target.value })} />
            </label>
          </div>
        )}
        {type === "TEXT" && (
          <label className="field">
            <span className="field-label">默认文本</span>
            <Input value={draft.defaultValue} placeholder="选填" onChange={(change) => set({ defaultValue: change.target.value })} />
          </label>
        )}
        {type === "SWITCH" && (
          <div className="field-row">
            <span className="field-label">默认开启</span>
            <Switch checked={draft.defaultValue === "true"} onChange={(on) => set({ defaultValue: on ? "true" : "false" })} aria-label="默认开启" />
          </div>
        )}
        {type === "RATING" && (
          <label className="field">
            <span className="field-label">默认评分</span>
            <Select
              allowClear
              placeholder="选填"
              value={draft.defaultValue === "" ? undefined : draft.defaultValue}
              onChange={(value) => set({ defaultValue: value ?? "" })}
              options={[1, 2, 3, 4, 5].map((stars) => ({ value: String(stars), label: `${stars} 星` }))}
            />
          </label>
        )}
        {choice && (
          <div className="field">
            <span className="field-label">
              选项列表 <span className="field-hint">点击选项可编辑</span>
            </span>
            <ul className="option-rows">
              {draft.options.map((option, index) => (
                <li key={option.id} className="option-row">
                  <button type="button" className="option-row-main" onClick={() => setOptionEditing({ option })}>
                    <span className="option-dot" style={{ background: option.color }} />
                    <span>{option.label || `选项 ${index + 1}`}</span>
                  </button>
                  <button
                    type="button"
                    className="icon-button"
                    aria-label="删除选项"
                    title="删除选项"
                    onClick={() =>
                      set({
                        options: draft.options.filter((entry) => entry.id !== option.id),
                        defaultValue: draft.defaultValue === option.id ? "" : draft.defaultValue,
                      })
                    }
                  >
                    <SvgIcon path={mdiClose} size={16} />
                  </button>
                </li>
              ))}
            </ul>
            <Button type="dashed" icon={<SvgIcon path={mdiPlus} size={16} />} onClick={() => setOptionEditing({ option: null })}>
              添加选项
            </Button>
          </div>
        )}
        {choice && draft.options.length > 0 && (
          <label className="field">
            <span className="field-label">默认选项</span>
            <Select
              allowClear
              placeholder="未选择"
              value={draft.options.some((option) => option.id === draft.defaultValue) ? draft.defaultValue : undefined}
              onChange={(value) => set({ defaultValue: value ?? "" })}
              options={draft.options.map((option) => ({ value: option.id, label: option.label || "未命名选项" }))}
            />
          </label>
        )}
        {canCondition && (
          <>
            <div className="field-row">
              <span className="field-label">条件显示</span>
              <Switch checked={draft.conditionOn} onChange={(conditionOn) => set({ conditionOn })} aria-label="条件显示" />
            </div>
            {draft.conditionOn && (
              <div className="field-pair">
                <label className="field">
                  <span className="field-label">依赖属性</span>
                  <Select
                    placeholder="请选择"
                    value={draft.conditionPropertyId || undefined}
                    onChange={(conditionPropertyId) => set({ conditionPropertyId })}
                    options={others.map((property) => ({ value: property.id, label: property.name || "未命名属性" }))}
                  />
                </label>
                <label className="field">
                  <span className="field-label">显示条件值</span>
                  <Input value={draft.conditionValue} placeholder="输入匹配值" onChange={(change) => set({ conditionValue: change.target.value })} />
                </label>
              </div>
            )}
          </>
        )}
      </div>
      {optionEditing && (
        <OptionPopup
          option={optionEditing.option}
          siblings={draft.options.filter((option) => option.id !== optionEditing.option?.id)}
          propertyId={draft.id}
          onClose={() => setOptionEditing(null)}
          onConfirm={(option) => {
            const exists = draft.options.some((entry) => entry.id === option.id);
            set({ options: exists ? draft.options.map((entry) => (entry.id === option.id ? option : entry)) : [...draft.options, option] });
            setOptionEditing(null);
          }}
        />
      )}
    </Modal>
  );
}
