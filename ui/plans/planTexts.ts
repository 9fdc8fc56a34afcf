import type { Plan } from "../model/entities";
import { upperText } from "../model/status";
import { now } from "../schedule/clock";
import { dateKey, parseYmd, toTime, ymdEquals, type Ymd } from "../schedule/dates";
import { timestamp } from "../model/time";
import { formatLocalDateLabel, getCompactDayOfWeekText } from "../schedule/labels";
import {
  allowsDecimalCompletion,
  dateTypeOf,
  endDateOf,
  hasPositiveTarget,
  readCount,
  readDayList,
  readText,
  recordTypeOf,
  repeatTypeOf,
  startDateOf,
  targetAmountOf,
} from "./planFields";

// The texts that describe a plan's repeat, execution method, amounts and dates.

export function getRepeatSettingDescription(plan: Plan): string {
  switch (repeatTypeOf(plan)) {
    case "NONE":
      return "不重复";
    case "DAILY":
      return "每天";
    case "WEEKLY": {
      const days = readDayList(plan.week_days, 1, 7);
      return days.length === 0
        ? "每周重复"
        : `每周${days.map((weekday) => getCompactDayOfWeekText(weekday)).join("、")}重复`;
    }
    case "MONTHLY_DATE": {
      const days = readDayList(plan.month_days, 1, 31);
      return days.length === 0 ? "每月" : days.map((day) => `${day}号`).join("、");
    }
    case "INTERVAL_DAYS":
      return `每隔${readCount(plan.interval_days)}天`;
    case "INTERVAL_WEEKS":
      return `每${readCount(plan.interval_weeks)}周`;
    case "INTERVAL_MONTHS":
      return `每${readCount(plan.interval_months)}月`;
    case "NATURAL_WEEK":
      return "每个自然周";
    case "NATURAL_MONTH":
      return "每个自然月";
    case "NATURAL_YEAR":
      return "每个自然年";
    case "WEEKLY_DAYS":
      return `每周${readCount(plan.weekly_days)}天`;
    case "MONTHLY_DAYS":
      return `每月${readCount(plan.monthly_days)}天`;
    case "EBBINGHAUS":
      return "艾宾浩斯";
    case "CUSTOM":
      return readText(plan.custom_rule).trim() || "自定义";
    default:
      return "不重复";
  }
}

function executionMethodLine(plan: Plan): string {
  const name = readText(plan.linked_entity_name);
  switch (recordTypeOf(plan)) {
    case "QUANTIFIED":
      return "量化记录";
    case "LINKED_EVENT_COUNT":
      return `关联事件「${name}」记录次数`;
    case "LINKED_EVENT_PROP":
      return `关联事件「${name}」属性「${readText(plan.linked_property_name)}」`;
    case "LINKED_FOCUS_DURATION":
      return `关联事件「${name}」专注时长`;
    case "LINKED_FOCUS_COUNT":
      return `关联事件「${name}」专注次数`;
    case "LINKED_TODO":
      return `关联待办「${name}」完成状态`;
    default:
      return "记录";
  }
}

function dateLine(plan: Plan): string {
  const start = startDateOf(plan);
  switch (dateTypeOf(plan)) {
    case "SINGLE_DAY":
      return start ? `指定日期: ${formatLocalDateLabel(start)}` : "指定日期";
    case "DATE_RANGE": {
      const end = endDateOf(plan);
      const label = (date: Ymd | null) => (date ? formatLocalDateLabel(date) : "");
      return `${label(start)} — ${label(end)}`;
    }
    default:
      return "无日期限制";
  }
}

/** Four lines: repeat, method, target, dates. */
export function generateExecutionMethodDesc(plan: Plan): string[] {
  const amount = formatCompletionAmount(targetAmountOf(plan), allowsDecimalCompletion(plan));
  const target = hasPositiveTarget(plan) ? `每次目标: ${amount}${readText(plan.unit)}` : "无目标量";
  return [getRepeatSettingDescription(plan), executionMethodLine(plan), target, dateLine(plan)];
}

/** Badge of a completion record by the record type it was made with. */
export function recordTypeBadge(record: { record_type?: unknown }): string {
  switch (upperText(record.record_type)) {
    case "QUANTIFIED":
      return "手动输入";
    case "LINKED_EVENT_COUNT":
    case "LINKED_EVENT_PROP":
      return "事件关联";
    case "LINKED_FOCUS_DURATION":
    case "LINKED_FOCUS_COUNT":
      return "专注关联";
    case "LINKED_TODO":
      return "待办关联";
    default:
      return "记录";
  }
}

/**
 * Rounds halves up as the written decimal reads: 1.45 is stored as 1.4499…, so scaling by
 * multiplication would round it down; shifting the decimal exponent of its text does not.
 */
function roundDecimal(value: number, places: number): number {
  const shifted = Number(`${value}e${places}`);
  const rounded = Number.isFinite(shifted)
    ? Number(`${Math.round(shifted)}e-${places}`)
    : Math.round(value * 10 ** places) / 10 ** places;
  return rounded + 0; // no "-0"
}

/** Whole amounts, or one decimal when the plan allows decimals ("2.5", but "2" for 2.0). */
export function formatCompletionAmount(amount: unknown, allowDecimal: boolean): string {
  if (typeof amount !== "number" || !Number.isFinite(amount)) return "0";
  const rounded = roundDecimal(amount, allowDecimal ? 1 : 0);
  return Number.isInteger(rounded) ? String(rounded) : rounded.toFixed(1);
}

/** Exactly `digits` decimals; a value that is not a finite number is written as 0. */
export function formatDecimal(value: unknown, digits: number): string {
  const places = Math.max(0, Math.floor(digits));
  if (typeof value !== "number" || !Number.isFinite(value)) return (0).toFixed(places);
  return roundDecimal(value, places).toFixed(places);
}

/** "HH:MM" of a record's time; "" when it has none. */
export function formatRecordTime(value: unknown): string {
  const time = timestamp(value);
  if (time === 0) return "";
  const date = new Date(time);
  if (!Number.isFinite(date.getTime())) return "";
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** A stored time as the "YYYY-MM-DD" value of a date input; "" when it has none. */
export function dateInputValue(value: unknown): string {
  return dateKey(value);
}

/** Local midnight of a date input's value, or now when it does not hold a date. */
export function dateInputToMillis(text: unknown): number {
  const date = parseYmd(text);
  return date ? toTime(date) : now();
}

/** Caption of the lead or lag: "截至今日" or "截至上周期3月5日". */
export function getLastCycleText(
  comparisonDate: Ymd | null | undefined,
  today: Ymd | null | undefined,
): string {
  if (!comparisonDate || !today) return "";
  if (ymdEquals(comparisonDate, today)) return "截至今日";
  return `截至上周期${comparisonDate.m}月${comparisonDate.d}日`;
}
