import { describe, expect, it } from "vitest";
import {
  formatTodoReminderLabel,
  formatTodoReminders,
  parseTodoReminders,
  serializeTodoReminders,
  toggleTodoReminder,
} from "./reminders";

describe("reminders", () => {
  it("reads stored names as minute texts and keeps unknown pieces", () => {
    expect(parseTodoReminders("ONE_HOUR,ON_TIME")).toEqual(["60", "0"]);
    expect(parseTodoReminders(" ONE_DAY , ,LATER")).toEqual(["1440", "LATER"]);
    expect(parseTodoReminders("")).toEqual([]);
    expect(parseTodoReminders(null)).toEqual([]);
  });

  it("adds in minute order and removes in place, as the picker does", () => {
    const stored = parseTodoReminders("ONE_HOUR,ON_TIME");
    expect(serializeTodoReminders(toggleTodoReminder(stored, "5"))).toBe("ON_TIME,FIVE_MINUTES,ONE_HOUR");
    expect(serializeTodoReminders(toggleTodoReminder(stored, "0"))).toBe("ONE_HOUR");
    expect(toggleTodoReminder(["LATER", "60"], "10")).toEqual(["10", "60", "LATER"]);
  });

  it("drops minute counts without a stored name when writing", () => {
    expect(serializeTodoReminders(["15", "45", "LATER", "120"])).toBe("FIFTEEN_MINUTES,TWO_HOURS");
  });

  it("labels options and shows anything else as it is", () => {
    expect(formatTodoReminderLabel("1440")).toBe("提前1天");
    expect(formatTodoReminderLabel("LATER")).toBe("LATER");
    expect(formatTodoReminders(["0", "30"])).toBe("准时、提前30分钟");
    expect(formatTodoReminders([])).toBe("不提醒");
  });
});
