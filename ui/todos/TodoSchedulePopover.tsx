import { mdiCheck, mdiChevronLeft, mdiChevronRight } from "@mdi/js";
import { InputNumber, Switch } from "antd";
import { useState, type ReactNode } from "react";
import type { Todo } from "../model/entities";
import { SegmentedControl } from "../kit/SegmentedControl";
import { SvgIcon } from "../kit/SvgIcon";
import { now } from "../schedule/clock";
import { dateKey } from "../schedule/dates";
import { formatDateLabel, formatTodoRepeat, getCompactDayOfWeekText } from "../schedule/labels";
import { REMINDER_OPTIONS, formatTodoReminders, serializeTodoReminders, toggleTodoReminder } from "../schedule/reminders";
import {
  CROSS_DAY_REPEAT_TYPES,
  INTERVAL_UNIT_OPTIONS,
  MAX_REPEAT_INTERVAL,
  MIN_REPEAT_INTERVAL,
  REPEAT_TYPE_OPTIONS,
  SINGLE_DAY_REPEAT_TYPES,
  isIntervalRepeatType,
  normalizedIntervalUnit,
  normalizedRepeatType,
  readSkipLegalHolidays,
  withTodoSchedulePreferences,
  type IntervalUnit,
  type RepeatType,
} from "../schedule/repeat";
import { REPEAT_NEEDS_DATE_HINT, clearTodoSchedule, switchTodoScheduleMode } from "../schedule/scheduleRules";
import { isAllDayCrossDayTodo, isCrossDayTodo, normalizeTodoDate, normalizeTodoTime } from "../schedule/todoDates";
import {
  calendarCells,
  canRemind,
  chooseRepeat,
  clearTimes,
  openingMonth,
  pickRangeDay,
  pickSingleDay,
  reminderMinutes,
  repeatEndMode,
  repeatEndSummary,
  setAllDay,
  setRepeatEndCount,
  setRepeatEndDate,
  setRepeatEndMode,
  setTime,
  shiftMonth,
  timeSummary,
  withSmartMinimum,
} from "./scheduleDraft";

export type SchedulePage = "date" | "time" | "repeat" | "repeatEnd" | "reminder";

interface TodoSchedulePopoverProps {
  todo: Todo;
  initialPage?: SchedulePage;
  /** Saves the edited copy ("完成" on the date page, "清除"). */
  onSave: (todo: Todo) => void;
  onClose: () => void;
}

const WEEKDAYS = [1, 2, 3, 4, 5, 6, 7].map(getCompactDayOfWeekText);

/** The schedule of one todo on five pages; it edits a private copy until "完成" saves it. */
export function TodoSchedulePopover({ todo, initialPage = "date", onSave, onClose }: TodoSchedulePopoverProps) {
  const [draft, setDraft] = useState<Todo>(todo);
  const [page, setPage] = useState<SchedulePage>(initialPage);
  const [month, setMonth] = useState(() => openingMonth(todo, now()));
  const [rangeField, setRangeField] = useState<"start" | "end">("start");
  const crossDay = isCrossDayTodo(draft);
  const start = normalizeTodoDate(draft.due_date);
  const end = crossDay ? normalizeTodoDate(draft.end_date) : "";
  const repeatType = normalizedRepeatType(draft.repeat_type);
  const toDate = () => setPage("date");

  const header = (title: ReactNode, left: ReactNode, right: ReactNode) => (
    <div className="schedule-head">
      <span className="schedule-head-side">{left}</span>
      <span className="schedule-head-title">{title}</span>
      <span className="schedule-head-side is-right">{right}</span>
    </div>
  );
  const back = (
    <button type="button" className="icon-button is-small" aria-label="返回" onClick={toDate}>
      <SvgIcon path={mdiChevronLeft} size={18} />
    </button>
  );
  const doneToDate = (
    <button type="button" className="schedule-link" onClick={toDate}>
      完成
    </button>
  );

  let body: ReactNode;
  if (page === "date") {
    const cells = calendarCells(month.year, month.month, dateKey(now()), start, end);
    const pick = (key: string) => {
      if (!crossDay) {
        setDraft(pickSingleDay(draft, key));
        return;
      }
      setDraft(withSmartMinimum(pickRangeDay(draft, key, rangeField)));
      if (rangeField === "start") setRangeField("end");
    };
    body = (
      <>
        {header(
          <span className="schedule-month">
            <button type="button" className="icon-button is-small" aria-label="上个月" onClick={() => setMonth(shiftMonth(month, -1))}>
              <SvgIcon path={mdiChevronLeft} size={18} />
            </button>
            <span>{`${month.year}年 ${month.month}月`}</span>
            <button type="button" className="icon-button is-small" aria-label="下个月" onClick={() => setMonth(shiftMonth(month, 1))}>
              <SvgIcon path={mdiChevronRight} size={18} />
            </button>
          </span>,
          <button type="button" className="schedule-link is-muted" onClick={() => onSave(clearTodoSchedule(draft))}>
            清除
          </button>,
          <button type="button" className="schedule-link" onClick={() => onSave(draft)}>
            完成
          </button>,
        )}
        <div className="schedule-mode">
          <SegmentedControl
            label="日期模式"
            size="small"
            options={[
              { value: "DATE", label: "单日" },
              { value: "RANGE", label: "跨天" },
            ]}
            value={crossDay ? "RANGE" : "DATE"}
            onChange={(mode) => {
              setDraft(switchTodoScheduleMode(draft, mode));
              setRangeField("start");
            }}
          />
        </div>
        {crossDay && (
          <div className="schedule-range">
            {(["start", "end"] as const).map((field) => (
              <button
                key={field}
                type="button"
                className={`schedule-range-field${rangeField === field ? " is-active" : ""}`}
                aria-pressed={rangeField === field}
                onClick={() => setRangeField(field)}
              >
                <span className="schedule-range-label">{field === "start" ? "开始" : "结束"}</span>
                <span>{(field === "start" ? start : end) ? formatDateLabel(field === "start" ? start : end) : "选择日期"}</span>
              </button>
            ))}
          </div>
        )}
        <div className="schedule-calendar" role="grid" aria-label={`${month.year}年${month.month}月`}>
          {WEEKDAYS.map((name) => (
            <span key={name} className="schedule-weekday" role="columnheader">
              {name}
            </span>
          ))}
          {cells.map((cell) => (
            <button
              key={cell.key}
              type="button"
              role="gridcell"
              aria-label={cell.key}
              aria-selected={cell.selected}
              className={[
                "schedule-day",
                !cell.inMonth && "is-dimmed",
                cell.isToday && "is-today",
                cell.selected && "is-selected",
                cell.between && "is-between",
              ]
                .filter(Boolean)
                .join(" ")}
              onClick={() => pick(cell.key)}
            >
              {cell.day}
            </button>
          ))}
        </div>
        <div className="schedule-rows">
          <ScheduleRow label="时间" value={timeSummary(draft)} onClick={() => setPage("time")} />
          <ScheduleRow label="重复" value={formatTodoRepeat({ ...draft, repeat_end_date: null, repeat_end_count: null })} onClick={() => setPage("repeat")} />
          {repeatType !== "NONE" && <ScheduleRow label="结束重复" value={repeatEndSummary(draft)} onClick={() => setPage("repeatEnd")} />}
          {canRemind(draft) && (
            <ScheduleRow label="提醒" value={formatTodoReminders(reminderMinutes(draft))} onClick={() => setPage("reminder")} />
          )}
        </div>
      </>
    );
  } else if (page === "time") {
    const allDay = isAllDayCrossDayTodo(draft);
    body = (
      <>
        {header("时间", back, doneToDate)}
        <div className="schedule-panel">
          {crossDay && (
            <label className="schedule-switch-row">
              <span>
                <span className="schedule-row-label">仅日期（全天）</span>
                <span className="schedule-hint">不设置具体时间与提醒</span>
              </span>
              <Switch size="small" checked={allDay} aria-label="仅日期（全天）" onChange={(on) => setDraft(setAllDay(draft, on))} />
            </label>
          )}
          {!allDay && (
            <>
              <label className="schedule-field">
                <span>{crossDay ? "开始时间" : "时间"}</span>
                <input type="time" value={normalizeTodoTime(draft.due_time)} onChange={(event) => setDraft(setTime(draft, "due_time", event.target.value))} />
              </label>
              <label className="schedule-field">
                <span>结束时间</span>
                <input type="time" value={normalizeTodoTime(draft.end_time)} onChange={(event) => setDraft(setTime(draft, "end_time", event.target.value))} />
              </label>
            </>
          )}
          {!crossDay && normalizeTodoTime(draft.due_time) !== "" && (
            <button type="button" className="schedule-link is-muted" onClick={() => setDraft(clearTimes(draft))}>
              清除时间
            </button>
          )}
        </div>
      </>
    );
  } else if (page === "repeat") {
    const types = crossDay ? CROSS_DAY_REPEAT_TYPES : SINGLE_DAY_REPEAT_TYPES;
    const noDate = start === "";
    body = (
      <>
        {header("重复周期", back, doneToDate)}
        {noDate && <p className="schedule-hint is-block">{REPEAT_NEEDS_DATE_HINT}</p>}
        <div className="schedule-options" role="listbox" aria-label="重复周期">
          {types.map((type) => {
            const option = REPEAT_TYPE_OPTIONS.find((candidate) => candidate.value === type)!;
            const disabled = noDate && type !== "NONE";
            return (
              <button
                key={type}
                type="button"
                role="option"
                aria-selected={repeatType === type}
                disabled={disabled}
                className="schedule-option"
                onClick={() => {
                  setDraft(chooseRepeat(draft, type as RepeatType));
                  if (!isIntervalRepeatType(type)) toDate();
                }}
              >
                <span className="schedule-option-text">
                  <span>{option.label}</span>
                  <span className="schedule-hint">{option.description}</span>
                </span>
                {repeatType === type && <SvgIcon path={mdiCheck} size={16} className="schedule-tick" />}
              </button>
            );
          })}
        </div>
        {isIntervalRepeatType(repeatType) && (
          <div className="schedule-panel">
            <div className="schedule-switch-row">
              <span>
                <span className="schedule-row-label">重复间隔</span>
                <span className="schedule-hint">每隔多久再次安排</span>
              </span>
              <span className="schedule-interval">
                <InputNumber
                  size="small"
                  min={MIN_REPEAT_INTERVAL}
                  max={MAX_REPEAT_INTERVAL}
                  aria-label="重复间隔"
                  value={Number(draft.repeat_days) || 1}
                  onChange={(value) => setDraft(withSmartMinimum({ ...draft, repeat_days: Number(value) || 1 }))}
                />
                {crossDay ? (
                  <SegmentedControl
                    label="间隔单位"
                    size="small"
                    options={INTERVAL_UNIT_OPTIONS}
                    value={normalizedIntervalUnit(draft.repeat_interval_unit)}
                    onChange={(unit: IntervalUnit) => setDraft(withSmartMinimum({ ...draft, repeat_interval_unit: unit }))}
                  />
                ) : (
                  <span>天</span>
                )}
              </span>
            </div>
            {(repeatType === "CUSTOM" || repeatType === "CROSS_DAY_CUSTOM") && (
              <label className="schedule-switch-row">
                <span>
                  <span className="schedule-row-label">节假日顺延</span>
                  <span className="schedule-hint">遇法定节假日自动推迟</span>
                </span>
                <Switch
                  size="small"
                  aria-label="节假日顺延"
                  checked={readSkipLegalHolidays(draft.extra_info)}
                  onChange={(on) => setDraft({ ...draft, extra_info: withTodoSchedulePreferences(draft.extra_info, on) })}
                />
              </label>
            )}
            <button type="button" className="schedule-wide-button" onClick={toDate}>
              完成
            </button>
          </div>
        )}
      </>
    );
  } else if (page === "repeatEnd") {
    const mode = repeatEndMode(draft);
    body = (
      <>
        {header(
          "结束重复",
          <button
            type="button"
            className="schedule-link is-muted"
            onClick={() => {
              setDraft(setRepeatEndMode(draft, "never"));
              toDate();
            }}
          >
            清除
          </button>,
          doneToDate,
        )}
        <div className="schedule-panel">
          <SegmentedControl
            label="结束方式"
            size="small"
            options={[
              { value: "date", label: "按日期" },
              { value: "count", label: "按次数" },
            ]}
            value={mode === "count" ? "count" : "date"}
            onChange={(next) => setDraft(setRepeatEndMode(draft, next))}
          />
          {mode === "count" ? (
            <label className="schedule-field">
              <span>重复次数（含首次）</span>
              <span className="schedule-interval">
                <InputNumber
                  size="small"
                  min={1}
                  aria-label="重复次数（含首次）"
                  value={draft.repeat_end_count ?? 10}
                  onChange={(value) => setDraft(setRepeatEndCount(draft, value))}
                />
                次
              </span>
            </label>
          ) : (
            <label className="schedule-field">
              <span>结束日期</span>
              <input
                type="date"
                min={start || undefined}
                value={normalizeTodoDate(draft.repeat_end_date)}
                onFocus={() => mode === "never" && setDraft(setRepeatEndMode(draft, "date"))}
                onChange={(event) => event.target.value && setDraft(setRepeatEndDate(draft, event.target.value))}
              />
            </label>
          )}
        </div>
      </>
    );
  } else {
    const chosen = reminderMinutes(draft);
    body = (
      <>
        {header(
          "提醒",
          <button type="button" className="schedule-link is-muted" onClick={() => setDraft({ ...draft, reminders: "" })}>
            清除
          </button>,
          doneToDate,
        )}
        <div className="schedule-options" role="group" aria-label="提醒">
          {REMINDER_OPTIONS.map((option) => (
            <label key={option.value} className="schedule-option">
              <span>{option.label}</span>
              <input
                type="checkbox"
                checked={chosen.includes(option.value)}
                onChange={() => setDraft({ ...draft, reminders: serializeTodoReminders(toggleTodoReminder(chosen, option.value)) })}
              />
            </label>
          ))}
        </div>
        <p className="schedule-hint is-block">设置后将在到期前或到期时收到提醒。</p>
      </>
    );
  }

  return (
    <div
      className="schedule-popover"
      role="dialog"
      aria-label="待办时间安排"
      onKeyDown={(event) => {
        if (event.key === "Escape") onClose();
      }}
    >
      {body}
    </div>
  );
}

function ScheduleRow({ label, value, onClick }: { label: string; value: string; onClick: () => void }) {
  return (
    <button type="button" className="schedule-row" onClick={onClick}>
      <span className="schedule-row-label">{label}</span>
      <span className="schedule-row-value">{value}</span>
      <SvgIcon path={mdiChevronRight} size={16} />
    </button>
  );
}
