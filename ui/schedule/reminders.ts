// A reminder is an offset in minutes before the todo's start time. Screens handle it as the
// minute count in text; the `reminders` field stores it by name, comma-separated.

export interface ReminderOption {
  /** Minutes ahead, as text. */
  value: string;
  /** Name stored in the `reminders` field. */
  name: string;
  label: string;
}

export const REMINDER_OPTIONS: readonly ReminderOption[] = [
  { value: "0", name: "ON_TIME", label: "准时" },
  { value: "5", name: "FIVE_MINUTES", label: "提前5分钟" },
  { value: "10", name: "TEN_MINUTES", label: "提前10分钟" },
  { value: "15", name: "FIFTEEN_MINUTES", label: "提前15分钟" },
  { value: "30", name: "THIRTY_MINUTES", label: "提前30分钟" },
  { value: "60", name: "ONE_HOUR", label: "提前1小时" },
  { value: "120", name: "TWO_HOURS", label: "提前2小时" },
  { value: "1440", name: "ONE_DAY", label: "提前1天" },
];

const BY_NAME = new Map(REMINDER_OPTIONS.map((option) => [option.name, option]));
const BY_VALUE = new Map(REMINDER_OPTIONS.map((option) => [option.value, option]));

/** Minute texts of the stored field; a piece we do not know stays as its raw text. */
export function parseTodoReminders(stored: unknown): string[] {
  if (typeof stored !== "string") return [];
  return stored
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .map((piece) => BY_NAME.get(piece)?.value ?? piece);
}

/** The stored field of minute texts; minute counts without a name are dropped. */
export function serializeTodoReminders(minutes: readonly string[]): string {
  return minutes
    .map((value) => BY_VALUE.get(value)?.name)
    .filter((name): name is string => name !== undefined)
    .join(",");
}

export function formatTodoReminderLabel(minutes: string): string {
  return BY_VALUE.get(minutes)?.label ?? minutes;
}

/** The reminder row: the labels joined by "、", or "不提醒". */
export function formatTodoReminders(minutes: readonly string[]): string {
  return minutes.length === 0 ? "不提醒" : minutes.map(formatTodoReminderLabel).join("、");
}

function minuteOrder(value: string): number {
  const minutes = Number(value);
  return Number.isFinite(minutes) ? minutes : Number.POSITIVE_INFINITY;
}

/**
 * The picker's choice: an option not chosen is added and the list sorted by minutes; a chosen one
 * is removed and the rest keep their order.
 */
export function toggleTodoReminder(minutes: readonly string[], value: string): string[] {
  if (minutes.includes(value)) return minutes.filter((item) => item !== value);
  return [...minutes, value].sort((a, b) => minuteOrder(a) - minuteOrder(b));
}
