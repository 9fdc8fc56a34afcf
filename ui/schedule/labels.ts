import type { Todo } from "../model/entities";
import { today } from "./clock";
import { isoDayNumber, parseYmd, type Ymd } from "./dates";
import {
  clampRepeatInterval,
  intervalUnitLabel,
  normalizedRepeatType,
  repeatEndCount,
} from "./repeat";
import {
  isAllDayCrossDayTodo,
  isCrossDayTodo,
  normalizeTodoDate,
  normalizeTodoTime,
  todayKey,
  todoScheduleEndDate,
  todoStartDate,
  tomorrowKey,
} from "./todoDates";

const DAY_OF_WEEK_TEXTS = ["周一", "周二", "周三", "周四", "周五", "周六", "周日"];
const COMPACT_DAY_OF_WEEK_TEXTS = ["一", "二", "三", "四", "五", "六", "日"];

/** "周一" to "周日" for 1 (Monday) to 7 (Sunday); "" for any other index. */
export function getDayOfWeekText(index: number): string {
  return DAY_OF_WEEK_TEXTS[index - 1] ?? "";
}

/** "一" to "日" for 1 (Monday) to 7 (Sunday); "" for any other index. */
export function getCompactDayOfWeekText(index: number): string {
  return COMPACT_DAY_OF_WEEK_TEXTS[index - 1] ?? "";
}

/** "Y年M月D日", or "YYYY/MM" in the format "yyyy/MM". */
export function formatLocalDateLabel(value: Ymd, format?: string): string {
  if (format === "yyyy/MM") {
    return `${String(value.y).padStart(4, "0")}/${String(value.m).padStart(2, "0")}`;
  }
  return `${value.y}年${value.m}月${value.d}日`;
}

function monthDayLabel(value: Ymd): string {
  const monthDay = `${value.m}月${value.d}日`;
  return value.y === today().getFullYear() ? monthDay : `${value.y}年${monthDay}`;
}

/** "M月D日" in the current year, "YYYY年M月D日" otherwise; "" for a value holding no date. */
export function formatDateLabel(value: unknown): string {
  const record = parseYmd(normalizeTodoDate(value));
  return record ? monthDayLabel(record) : "";
}

const EXACT_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Like `formatDateLabel` for a date key; any other text comes back unchanged. */
export function formatTodoDateLabel(text: string): string {
  const match = EXACT_KEY.exec(text);
  if (!match) return text;
  return monthDayLabel({ y: Number(match[1]), m: Number(match[2]), d: Number(match[3]) });
}

function withTime(label: string, time: string): string {
  return time === "" ? label : `${label} ${time}`;
}

/** The due label of rows and the detail pane, e.g. "今天 09:30". */
export function formatTodoDue(todo: Todo): string {
  const start = todoStartDate(todo);
  if (start === "") return "无日期";
  if (isCrossDayTodo(todo)) return formatTodoSchedule(todo);
  const day =
    start === todayKey() ? "今天" : start === tomorrowKey() ? "明天" : formatTodoDateLabel(start);
  return withTime(day, normalizeTodoTime(todo.due_time));
}

/** The schedule of the current occurrence, e.g. "3月1日 09:00 - 3月3日 18:00". */
export function formatTodoSchedule(todo: Todo): string {
  const start = todoStartDate(todo);
  if (start === "") return "无日期";
  const end = todoScheduleEndDate(todo);
  const startLabel = formatDateLabel(start);
  const endLabel = formatDateLabel(end);
  const dueTime = normalizeTodoTime(todo.due_time);
  const endTime = normalizeTodoTime(todo.end_time);
  if (isAllDayCrossDayTodo(todo)) return end === start ? startLabel : `${startLabel} - ${endLabel}`;
  if (isCrossDayTodo(todo) && end !== start) {
    return `${withTime(startLabel, dueTime)} - ${withTime(endLabel, endTime)}`;
  }
  if (dueTime !== "" && endTime !== "") return `${startLabel} ${dueTime} - ${endTime}`;
  return withTime(startLabel, dueTime);
}

function repeatBaseLabel(todo: Todo): string {
  const type = normalizedRepeatType(todo.repeat_type);
  const start = parseYmd(todoStartDate(todo));
  const n = clampRepeatInterval(todo.repeat_days);
  switch (type) {
    case "NONE":
      return "不重复";
    case "DAILY":
      return "每天";
    case "WEEKLY":
      return start ? `每周（${getDayOfWeekText(isoDayNumber(start))}）` : "每周";
    case "MONTHLY":
      return start ? `每月（${start.d}号）` : "每月";
    case "YEARLY":
      return start ? `每年（${start.m}月${start.d}日）` : "每年";
    case "WORKDAY":
      return "法定工作日";
    case "EBBINGHAUS":
      return "艾宾浩斯记忆";
    case "CUSTOM":
      return `每${n}天`;
    case "CROSS_DAY_SMART":
      return `每${n}${intervalUnitLabel(todo.repeat_interval_unit)}（不重叠）`;
    case "CROSS_DAY_CUSTOM":
      return `每${n}${intervalUnitLabel(todo.repeat_interval_unit)}（可重叠）`;
  }
}

/** The repeat rule and its end, e.g. "每2周（可重叠），共执行5次（含首次）". */
export function formatTodoRepeat(todo: Todo): string {
  const base = repeatBaseLabel(todo);
  // A todo that does not repeat has no end to tell, whatever stale end fields it still carries.
  if (normalizedRepeatType(todo.repeat_type) === "NONE") return base;
  const endDate = formatDateLabel(todo.repeat_end_date);
  if (endDate !== "") return `${base}，${endDate}结束`;
  const count = repeatEndCount(todo);
  return count === null ? base : `${base}，共执行${count}次（含首次）`;
}
