import { mdiClose, mdiImagePlus } from "@mdi/js";
import { Button, DatePicker, Input, InputNumber, Modal, Rate, Switch } from "antd";
import dayjs, { type Dayjs } from "dayjs";
import { useRef, useState, type CSSProperties } from "react";
import { useAppState } from "../data/AppStateProvider";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { liveTokens } from "../kit/themeTokens";
import type { EventRecord, FocusItem } from "../model/entities";
import { eventProperties, propertyValues, type PropertyDefinition } from "../model/properties";
import { isGone } from "../model/status";
import { displayColor } from "../schedule/colors";
import { now as clockNow } from "../schedule/clock";
import { choiceTint } from "./propertyOptions";
import { isRequiredProperty, propertySymbolOf, propertyType } from "./propertyTypes";
import { recordPicture } from "./recordPictures";
import {
  choiceChips,
  decodeFieldValue,
  fieldFormEntries,
  initialRawValue,
  initialRecordTimes,
  localDateTimeText,
  shiftDateTimeText,
  toggleChoice,
  type FieldValue,
} from "./recordValues";
import "./events.css";

const PICKER_FORMAT = "YYYY/MM/DD HH:mm";
const END_STEPS = [-30, -10, -1, 1, 10, 30];

function pickerValue(text: string): Dayjs | null {
  const value = dayjs(text);
  return value.isValid() ? value : null;
}

interface FieldProps {
  property: PropertyDefinition;
  value: FieldValue;
  primary: string;
  onChange: (value: FieldValue) => void;
  onMessage: (text: string) => void;
}

function DataPictures({ value, onChange, onMessage }: Pick<FieldProps, "value" | "onChange" | "onMessage">) {
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const pictures = value.images.filter((image) => image.startsWith("data:"));
  const addresses = value.images.filter((image) => !image.startsWith("data:"));
  return (
    <div className="record-images">
      <Input.TextArea
        rows={2}
        placeholder="输入图片地址，每行一个"
        value={addresses.join("\n")}
        onChange={(change) => onChange({ ...value, images: [...change.target.value.split("\n"), ...pictures] })}
      />
      <div className="record-image-strip">
        {value.images.map((image, index) =>
          image.trim() === "" ? null : (
            <span key={`${index}-${image.slice(-24)}`} className="record-image">
              <img src={image} alt="" />
              <button
                type="button"
                className="record-image-remove"
                aria-label="移除图片"
                title="移除图片"
                onClick={() => onChange({ ...value, images: value.images.filter((_, at) => at !== index) })}
              >
                <SvgIcon path={mdiClose} size={12} />
              </button>
            </span>
          ),
        )}
        <button type="button" className="record-image-add" disabled={busy} onClick={() => input.current?.click()}>
          <SvgIcon path={mdiImagePlus} size={20} />
          <span>{busy ? "处理中" : "添加图片"}</span>
        </button>
      </div>
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        onChange={async (change) => {
          const file = change.target.files?.[0];
          change.target.value = "";
          if (!file) return;
          setBusy(true);
          const result = await recordPicture(file);
          setBusy(false);
          if ("error" in result) onMessage(result.error);
          else onChange({ ...value, images: [...value.images.filter((image) => image.trim() !== ""), result.url] });
        }}
      />
    </div>
  );
}

function PropertyField({ property, value, primary, onChange, onMessage }: FieldProps) {
  const type = propertyType(property.type);
  if (type === "NUMBER")
    return <InputNumber value={value.text === "" ? null : value.text} placeholder="0" style={{ width: "100%" }} stringMode onChange={(next) => onChange({ ...value, text: next === null || next === undefined ? "" : String(next) })} />;
  if (type === "RATING") return <Rate value={value.rating} onChange={(rating) => onChange({ ...value, rating })} />;
  if (type === "SWITCH")
    return (
      <span className="record-switch">
        <Switch checked={value.on} onChange={(on) => onChange({ ...value, on })} aria-label={property.name ?? ""} /> 是
      </span>
    );
  if (type === "IMAGE") return <DataPictures value={value} onChange={onChange} onMessage={onMessage} />;
  if (type === "SINGLE_CHOICE" || type === "MULTIPLE_CHOICE") {
    return (
      <div className="choice-chips" role="group" aria-label={property.name ?? ""}>
        {choiceChips(property, primary).map((chip) => {
          const checked = value.chosen.includes(chip.value);
          return (
            <button
              key={chip.value}
              type="button"
              aria-pressed={checked}
              className={`choice-chip${checked ? " is-checked" : ""}`}
              style={{ "--chip-color": chip.color, "--chip-tint": choiceTint(chip.color), "--chip-text": chip.textColor } as CSSProperties}
              onClick={() => onChange(toggleChoice(property, value, chip.value))}
            >
              {chip.label}
            </button>
          );
        })}
        <span className="choice-chip is-custom">
          <span>+ 新增</span>
          <input value={value.text} aria-label={`${property.name ?? ""}其他`} placeholder="其他" onChange={(change) => onChange({ ...value, text: change.target.value })} />
        </span>
      </div>
    );
  }
  return <Input value={value.text} placeholder="输入文本内容" onChange={(change) => onChange({ ...value, text: change.target.value })} />;
}

interface RecordFormProps {
  event: FocusItem;
  record: EventRecord | null;
  date: string | null;
  busy: boolean;
  onSave: (form: Record<string, string | string[]>) => void;
  onClose: () => void;
  onMessage: (text: string) => void;
}

/** A record of the event: its times and one field per property. */
export function RecordForm({ event, record, date, busy, onSave, onClose, onMessage }: RecordFormProps) {
  const primary = liveTokens().primary;
  const properties = eventProperties(event);
  const [times, setTimes] = useState(() => initialRecordTimes(record, date, clockNow()));
  const [fields, setFields] = useState<Record<string, FieldValue>>(() => {
    const stored = record ? propertyValues(record) : null;
    return Object.fromEntries(properties.map((property) => [property.id, decodeFieldValue(property, initialRawValue(property, stored), primary)]));
  });
  const name = typeof event.name === "string" && event.name !== "" ? event.name : "未命名事件";

  const submit = () => {
    if (busy) return;
    const form: Record<string, string | string[]> = {
      event_id: event.id,
      record_id: record?.id ?? "",
      start_timestamp: times.start,
      end_timestamp: times.end,
      has_end: times.hasEnd ? "on" : "",
    };
    for (const property of properties) Object.assign(form, fieldFormEntries(property, fields[property.id], primary));
    onSave(form);
  };

  return (
    <div className="record-form">
      <header className="record-form-head">
        <span className="record-form-icon" style={{ background: displayColor(event.color, primary) }}>
          <EventIcon icon={typeof event.icon === "string" ? event.icon : ""} size={24} />
        </span>
        <div>
          <h2>{record ? "编辑事件记录" : "新建事件记录"}</h2>
          <p>{name}</p>
        </div>
      </header>
      <div className="record-form-body">
        <section className="editor-section">
          <h3>时间</h3>
          <label className="field">
            <span className="field-label">
              记录时间<span className="required-mark"> *</span>
            </span>
            <DatePicker
              showTime={{ format: "HH:mm" }}
              format={PICKER_FORMAT}
              allowClear={false}
              placeholder="请选择日期时间"
              value={pickerValue(times.start)}
              onChange={(value) => value && setTimes((current) => ({ ...current, start: localDateTimeText(value.valueOf()) }))}
            />
          </label>
          <div className="field-row">
            <span className="field-label">结束时间</span>
            <Switch checked={times.hasEnd} onChange={(hasEnd) => setTimes((current) => ({ ...current, hasEnd }))} aria-label="结束时间" />
          </div>
          {times.hasEnd && (
            <>
              <DatePicker
                showTime={{ format: "HH:mm" }}
                format={PICKER_FORMAT}
                allowClear={false}
                placeholder="请选择日期时间"
                aria-label="结束时间"
                value={pickerValue(times.end)}
                onChange={(value) => value && setTimes((current) => ({ ...current, end: localDateTimeText(value.valueOf()) }))}
              />
              <div className="end-steps">
                {END_STEPS.map((step) => (
                  <Button key={step} size="small" onClick={() => setTimes((current) => ({ ...current, end: shiftDateTimeText(current.end, step) }))}>
                    {step > 0 ? `+${step}` : `−${-step}`}
                  </Button>
                ))}
              </div>
            </>
          )}
        </section>
        <section className="editor-section">
          <h3>记录内容</h3>
          {properties.length === 0 ? (
            <div className="empty-state">
              <p className="empty-state-title">这个事件没有动态属性</p>
              <p className="empty-state-text">保存后会生成一条纯时间记录。</p>
            </div>
          ) : (
            properties.map((property) => (
              <div key={property.id} className="field record-field">
                <span className="field-label">
                  <span className="record-field-symbol">{propertySymbolOf(property)}</span>
                  {property.name || "未命名属性"}
                  {isRequiredProperty(property) && <span className="required-mark"> *</span>}
                  {property.unit ? <span className="field-hint">{property.unit}</span> : null}
                </span>
                <PropertyField
                  property={property}
                  value={fields[property.id]}
                  primary={primary}
                  onMessage={onMessage}
                  onChange={(value) => setFields((current) => ({ ...current, [property.id]: value }))}
                />
              </div>
            ))
          )}
        </section>
      </div>
      <footer className="record-form-foot">
        <Button onClick={onClose}>取消</Button>
        <Button type="primary" loading={busy} onClick={submit}>
          {record ? "保存修改" : "保存记录"}
        </Button>
      </footer>
    </div>
  );
}

/** The record form over the store's "record" dialog. */
export function RecordModalContainer() {
  const { state, actions } = useAppState();
  const modal = state.ui.modal;
  if (modal.type !== "record") return null;
  const eventId = modal.eventId ?? state.ui.selectedEventId;
  const event = eventId ? state.data.focus_items.find((item) => item?.id === eventId && !isGone(item)) : undefined;
  const record = modal.recordId ? state.data.event_records.find((entry) => entry?.id === modal.recordId && entry.event_id === eventId && !isGone(entry)) : undefined;
  const problem = !event ? "未选择事件" : modal.recordId && !record ? "事件记录不存在" : null;
  return (
    <Modal open onCancel={actions.closeModal} footer={null} closable={false} width={560} centered maskClosable={false}>
      {problem || !event ? (
        <div className="empty-state">
          <p className="empty-state-title">{problem}</p>
          <Button onClick={actions.closeModal}>关闭</Button>
        </div>
      ) : (
        <RecordForm
          key={`${event.id}-${modal.recordId ?? "new"}-${modal.recordDate ?? ""}`}
          event={event}
          record={record ?? null}
          date={modal.recordDate}
          busy={state.ui.loading}
          onSave={(form) => void actions.saveRecord(form)}
          onClose={actions.closeModal}
          onMessage={actions.setMessage}
        />
      )}
    </Modal>
  );
}
