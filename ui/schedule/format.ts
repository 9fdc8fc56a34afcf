import { dateKey } from "./dates";
import { timestamp } from "../model/time";

function pad2(value: number): string {
  return String(value).padStart(2, "0");
}

/** Local "YYYY-MM-DDTHH:MM" of any stored time value; "" when it names no time. */
export function formatFullDateTime(value: unknown): string {
  const time = timestamp(value);
  if (time === 0) return "";
  const date = new Date(time);
  if (!Number.isFinite(date.getTime())) return "";
  return `${dateKey(date)}T${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

/** "1 小时 5 分钟", "2 小时", "45 分钟"; whole minutes, and "0 分钟" for nothing or less. */
export function minutesLabel(minutes: unknown): string {
  const total = Math.round(Number(minutes));
  if (!Number.isFinite(total) || total <= 0) return "0 分钟";
  const hours = Math.floor(total / 60);
  const rest = total % 60;
  if (hours === 0) return `${rest} 分钟`;
  return rest === 0 ? `${hours} 小时` : `${hours} 小时 ${rest} 分钟`;
}
