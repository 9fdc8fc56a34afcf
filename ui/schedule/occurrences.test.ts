import { describe, expect, it } from "vitest";
import type { Todo } from "../model/entities";
import { advanceTodoOccurrence, MAX_PROJECTED_OCCURRENCES, projectTodoOccurrences } from "./occurrences";
import { addDate, nextOccurrenceDate, withTodoSchedulePreferences } from "./repeat";
import { useTimeZone } from "./testTimeZone";
import { dayNumberKey, keyDayNumber, normalizeTodoDate, todoSpanLength } from "./todoDates";
import { seededRandom } from "../plans/planTestFixtures";

/** Stored fields as any client may have written them, texts for dates included. */
type StoredFields = Record<string, unknown>;

useTimeZone("Asia/Shanghai");

const midnight = (key: string) => new Date(`${key}T00:00:00+08:00`).getTime();
const SKIP = withTodoSchedulePreferences("{}", true);

function series(fields: StoredFields): Todo {
  return {
    id: "s1",
    name: "复习",
    due_date: midnight("2025-03-01"),
    due_time: "08:00",
    execution_model_version: 2,
    ...fields,
  } as Todo;
}

const starts = (todo: Todo, from: string, to: string) =>
  projectTodoOccurrences(todo, from, to).map((occurrence) => occurrence.startDate);

describe("projectTodoOccurrences", () => {
  it.each<[string, StoredFields, string, string, string[]]>([
    ["monthly from the 31st clamps and keeps the clamped day", { repeat_type: "MONTHLY", due_date: "2025-01-31" }, "2025-02-01", "2025-04-30", ["2025-02-28", "2025-03-28", "2025-04-28"]],
    ["yearly from a leap day", { repeat_type: "YEARLY", due_date: "2024-02-29" }, "2025-01-01", "2026-12-31", ["2025-02-28", "2026-02-28"]],
    ["Ebbinghaus from stage 0 ends after seven", { repeat_type: "EBBINGHAUS" }, "2025-01-01", "2026-12-31", ["2025-03-01", "2025-03-02", "2025-03-04", "2025-03-08", "2025-03-15", "2025-03-30", "2025-04-29"]],
    ["Ebbinghaus at stage 2", { repeat_type: "EBBINGHAUS", repeat_days: 2, due_date: "2025-03-04" }, "2025-01-01", "2026-12-31", ["2025-03-04", "2025-03-08", "2025-03-15", "2025-03-30", "2025-04-29"]],
    ["end count is the number of occurrences", { repeat_type: "DAILY", repeat_end_count: 3 }, "2025-03-01", "2025-03-31", ["2025-03-01", "2025-03-02", "2025-03-03"]],
    ["end count 0 still shows the current occurrence", { repeat_type: "DAILY", repeat_end_count: 0 }, "2025-03-01", "2025-03-31", ["2025-03-01"]],
    ["end date is the last start allowed", { repeat_type: "WEEKLY", repeat_end_date: midnight("2025-03-15") }, "2025-03-01", "2025-03-31", ["2025-03-01", "2025-03-08", "2025-03-15"]],
    ["the service's series end also ends it", { repeat_type: "DAILY", series_end_at: "20250302", repeat_end_date: "2025-03-20" }, "2025-03-01", "2025-03-31", ["2025-03-01", "2025-03-02"]],
    ["single-execution todo shows only its current occurrence", { repeat_type: "DAILY", execution_model_version: 1 }, "2025-03-01", "2025-03-31", ["2025-03-01"]],
    ["abandoned series shows only its current occurrence", { repeat_type: "DAILY", status: "ABANDONED" }, "2025-03-01", "2025-03-31", ["2025-03-01"]],
    ["one-day todo due on the window's last day", { repeat_type: "NONE" }, "2025-02-20", "2025-03-01", ["2025-03-01"]],
    ["window that starts after it ends", { repeat_type: "DAILY" }, "2025-03-05", "2025-03-04", []],
    ["window of unreadable keys", { repeat_type: "DAILY" }, "", "2025-03-04", []],
    ["no due date", { repeat_type: "DAILY", due_date: null }, "2025-03-01", "2025-03-31", []],
    ["occurrences before the window are skipped", { repeat_type: "DAILY" }, "2025-03-30", "2025-04-01", ["2025-03-30", "2025-03-31", "2025-04-01"]],
  ])("%s", (_name, fields, from, to, expected) => {
    expect(starts(series(fields), from, to)).toEqual(expected);
  });

  it("copies the todo for each occurrence with its own dates, index and key", () => {
    const todo = series({ repeat_type: "WEEKLY" });
    const [first, second] = projectTodoOccurrences(todo, "2025-03-01", "2025-03-08");
    expect(first).toMatchObject({ startDate: "2025-03-01", endDate: "2025-03-01", occurrenceIndex: 0, occurrenceKey: "s1:2025-03-01" });
    expect(second.todo).toEqual({ ...todo, due_date: midnight("2025-03-08") });
    expect(second.occurrenceKey).toBe("s1:2025-03-08");
    expect(todo.due_date).toBe(midnight("2025-03-01"));
  });

  it("keeps one copy per occurrence and carries it into JSON", () => {
    const todo = series({ repeat_type: "DAILY" });
    const [, second] = projectTodoOccurrences(todo, "2025-03-01", "2025-03-02");
    expect(second.todo).toBe(second.todo);
    expect(JSON.parse(JSON.stringify(second))).toEqual({
      todo: { ...todo, due_date: midnight("2025-03-02") },
      startDate: "2025-03-02",
      endDate: "2025-03-02",
      occurrenceIndex: 1,
      occurrenceKey: "s1:2025-03-02",
    });
  });

  it("includes a cross-day occurrence that began before the window, with its own end date", () => {
    const todo = series({
      schedule_mode: "RANGE",
      due_date: "2025-03-01",
      end_date: "2025-03-03",
      repeat_type: "CROSS_DAY_SMART",
      repeat_days: 1,
      repeat_interval_unit: "WEEK",
    });
    const occurrences = projectTodoOccurrences(todo, "2025-03-10", "2025-03-16");
    expect(occurrences.map((o) => [o.startDate, o.endDate, o.occurrenceIndex])).toEqual([
      ["2025-03-08", "2025-03-10", 1],
      ["2025-03-15", "2025-03-17", 2],
    ]);
    expect(occurrences[0].todo.end_date).toBe(midnight("2025-03-10"));
  });

  it("walks at most the bounded number of occurrences, those before the window included", () => {
    const daily = series({ repeat_type: "DAILY", due_date: "2000-01-01" });
    // The 10,000th occurrence, 9,999 days after the first, is the last one walked.
    expect(starts(daily, "2027-05-17", "2027-05-25")).toEqual(["2027-05-17", "2027-05-18"]);
    expect(projectTodoOccurrences(daily, "2000-01-01", "2099-12-31")).toHaveLength(MAX_PROJECTED_OCCURRENCES);
  });
});

describe("projection far from the due date", () => {
  /** The walk as stated: every occurrence from the due date, one step at a time. */
  function walked(todo: Todo, from: string, to: string): [string, string, number][] {
    const count = todo.repeat_end_count ?? Number.POSITIVE_INFINITY;
    const ends = [todo.repeat_end_date, todo.series_end_at].map(normalizeTodoDate).filter(Boolean);
    const lastStart = ends.length > 0 ? ends.sort()[0] : "9999-12-31";
    const days = todoSpanLength(todo) - 1;
    const found: [string, string, number][] = [];
    let key = normalizeTodoDate(todo.due_date);
    for (let index = 0; index < MAX_PROJECTED_OCCURRENCES && key <= to; index += 1) {
      const end = addDate(key, days, "DAY");
      if (end >= from) found.push([key, end, index]);
      if (index + 1 >= Math.max(1, count)) break;
      const next = nextOccurrenceDate(todo, key, index);
      if (next === null || next <= key || next > lastStart) break;
      key = next;
    }
    return found;
  }

  const projected = (todo: Todo, from: string, to: string) =>
    projectTodoOccurrences(todo, from, to).map((o): [string, string, number] => [o.startDate, o.endDate, o.occurrenceIndex]);

  it.each<[string, StoredFields, string, string, number]>([
    ["daily past the occurrence bound", { repeat_type: "DAILY", due_date: "2000-01-01" }, "2027-05-19", "2027-06-10", 0],
    ["daily reaching the bound", { repeat_type: "DAILY", due_date: "2000-01-01" }, "2027-05-10", "2027-05-30", 9],
    ["every 3 days with an end count", { repeat_type: "CUSTOM", repeat_days: 3, repeat_end_count: 40, due_date: "2025-01-01" }, "2025-04-01", "2025-05-31", 10],
    ["weekly ending in the window", { repeat_type: "WEEKLY", repeat_end_date: "2025-06-10", due_date: "2020-01-06" }, "2025-06-01", "2025-06-30", 2],
    ["end date before the due date", { repeat_type: "WEEKLY", repeat_end_date: "2019-01-01", due_date: "2020-01-06" }, "2019-12-30", "2020-02-01", 1],
    ["cross-day span by weeks entering the window", { repeat_type: "CROSS_DAY_SMART", schedule_mode: "RANGE", end_date: "2021-03-03", due_date: "2021-03-01", repeat_days: 2, repeat_interval_unit: "WEEK" }, "2025-06-02", "2025-07-01", 3],
    ["cross-day span by days", { repeat_type: "CROSS_DAY_CUSTOM", schedule_mode: "RANGE", end_date: "2023-05-09", due_date: "2023-05-01", repeat_days: 4, repeat_interval_unit: "DAY" }, "2025-02-03", "2025-02-20", 7],
    ["working days from years back into the National Day holiday", { repeat_type: "WORKDAY", due_date: "2019-03-02" }, "2025-09-26", "2025-10-13", 8],
    ["working days counted up to an end count", { repeat_type: "WORKDAY", due_date: "2025-01-01", repeat_end_count: 120 }, "2025-06-20", "2025-07-10", 6],
    ["monthly from the 31st, clamped years ago", { repeat_type: "MONTHLY", due_date: "2019-01-31" }, "2025-02-01", "2025-05-31", 4],
    ["monthly ending on its last allowed start", { repeat_type: "MONTHLY", due_date: "2020-03-15", repeat_end_date: "2025-04-15" }, "2025-03-01", "2025-06-30", 2],
    ["yearly from a leap day", { repeat_type: "YEARLY", due_date: "2016-02-29" }, "2024-01-01", "2025-12-31", 2],
    ["yearly on the 31st of a long month", { repeat_type: "YEARLY", due_date: "2001-01-31" }, "2025-01-01", "2025-02-28", 1],
    ["every 2 days skipping holidays, from before the holiday tables", { repeat_type: "CUSTOM", repeat_days: 2, extra_info: SKIP, due_date: "2019-06-03" }, "2025-09-20", "2025-10-20", 11],
    ["every 3 days skipping holidays, across the whole holiday tables", { repeat_type: "CUSTOM", repeat_days: 3, extra_info: SKIP, due_date: "2025-01-02" }, "2026-12-20", "2027-01-10", 6],
    ["every month skipping holidays, ending by count inside the holiday tables", { repeat_type: "CROSS_DAY_CUSTOM", schedule_mode: "RANGE", due_date: "2024-12-30", end_date: "2024-12-31", repeat_days: 1, repeat_interval_unit: "MONTH", extra_info: SKIP, repeat_end_count: 10 }, "2025-09-01", "2025-12-31", 2],
    ["every week skipping holidays, after the holiday tables", { repeat_type: "CROSS_DAY_CUSTOM", schedule_mode: "RANGE", due_date: "2024-12-28", end_date: "2024-12-29", repeat_days: 1, repeat_interval_unit: "WEEK", extra_info: SKIP }, "2027-03-01", "2027-03-31", 4],
  ])("%s", (_name, fields, from, to, count) => {
    const todo = series(fields);
    const expected = walked(todo, from, to);
    expect(projected(todo, from, to)).toEqual(expected);
    expect(expected).toHaveLength(count);
  });

  it("finds the same occurrences as the walk for random series and windows", () => {
    const random = seededRandom(20250601);
    const pick = <V>(values: readonly V[]): V => values[Math.floor(random() * values.length)];
    const between = (low: number, high: number) => low + Math.floor(random() * (high - low + 1));
    const firstDay = keyDayNumber("2015-01-01");
    let withOccurrences = 0;
    for (let round = 0; round < 400; round += 1) {
      const type = pick(["DAILY", "WEEKLY", "MONTHLY", "YEARLY", "WORKDAY", "EBBINGHAUS", "CUSTOM", "CROSS_DAY_SMART", "CROSS_DAY_CUSTOM"]);
      const due = between(firstDay, firstDay + 15 * 365);
      const crossDay = type.startsWith("CROSS_DAY") || random() < 0.15;
      const fields: StoredFields = {
        repeat_type: type,
        due_date: dayNumberKey(due),
        schedule_mode: crossDay ? "RANGE" : "DATE",
        end_date: crossDay ? dayNumberKey(due + between(0, 4)) : null,
        repeat_days: type === "EBBINGHAUS" ? between(0, 6) : random() < 0.05 ? 400 : between(1, 12),
        repeat_interval_unit: pick(["DAY", "WEEK", "MONTH", "YEAR"]),
        extra_info: random() < 0.5 ? SKIP : "{}",
        repeat_end_count: random() < 0.3 ? between(0, 400) : null,
        repeat_end_date: random() < 0.2 ? dayNumberKey(due + between(-30, 3000)) : null,
        series_end_at: random() < 0.1 ? dayNumberKey(due + between(0, 3000)) : null,
      };
      const start = due + between(-60, 4000);
      const [from, to] = [dayNumberKey(start), dayNumberKey(start + between(0, 120))];
      const todo = series(fields);
      const expected = walked(todo, from, to);
      expect([fields, projected(todo, from, to)]).toEqual([fields, expected]);
      if (expected.length > 0) withOccurrences += 1;
    }
    // Series that end before their window are compared too; a good share must reach it.
    expect(withOccurrences).toBeGreaterThan(150);
  });
});

describe("advanceTodoOccurrence", () => {
  const now = Date.UTC(2025, 2, 1, 10);

  it("moves the todo to its next occurrence and starts it afresh", () => {
    const todo = series({
      repeat_type: "DAILY",
      repeat_end_count: 3,
      is_completed: true,
      completed_at: now - 5,
      status: "active",
      calendar_event_id: "cal-1",
      sort_order: 7,
      reminders: "ON_TIME",
      extra_info: '{"a":1}',
      repeat_series_id: "s1",
    });
    expect(advanceTodoOccurrence(todo, now)).toEqual({
      ...todo,
      due_date: midnight("2025-03-02"),
      repeat_end_count: 2,
      is_completed: false,
      completed_at: null,
      calendar_event_id: null,
      sort_order: 0,
      updated_at: now,
    });
  });

  it("moves a cross-day span whole and keeps its length", () => {
    const todo = series({
      schedule_mode: "RANGE",
      due_date: "2025-03-01",
      end_date: "2025-03-03",
      repeat_type: "CROSS_DAY_SMART",
      repeat_days: 3,
    });
    const next = advanceTodoOccurrence(todo, now);
    expect([normalizeTodoDate(next?.due_date), normalizeTodoDate(next?.end_date)]).toEqual(["2025-03-04", "2025-03-06"]);
  });

  it("takes the next Ebbinghaus stage", () => {
    const once = advanceTodoOccurrence(series({ repeat_type: "EBBINGHAUS" }), now);
    const twice = once && advanceTodoOccurrence(once, now);
    expect(twice && [normalizeTodoDate(twice.due_date), twice.repeat_days]).toEqual(["2025-03-04", 2]);
    expect(twice && starts(twice, "2025-01-01", "2026-12-31")).toHaveLength(5);
  });

  it.each<[string, StoredFields]>([
    ["no repeat", { repeat_type: "NONE" }],
    ["unknown repeat", { repeat_type: "HOURLY" }],
    ["no due date", { repeat_type: "DAILY", due_date: null }],
    ["last occurrence by count", { repeat_type: "DAILY", repeat_end_count: 1 }],
    ["next date after the end date", { repeat_type: "WEEKLY", repeat_end_date: "2025-03-07" }],
    ["next date after the series end", { repeat_type: "WEEKLY", series_end_at: "2025-03-07" }],
    ["Ebbinghaus past its last stage", { repeat_type: "EBBINGHAUS", repeat_days: 6 }],
  ])("has none: %s", (_name, fields) => {
    expect(advanceTodoOccurrence(series(fields), now)).toBeNull();
  });

  it("advances a todo of the single-execution model too", () => {
    const next = advanceTodoOccurrence(series({ repeat_type: "WORKDAY", execution_model_version: 1, due_date: "2025-09-30" }), now);
    expect(normalizeTodoDate(next?.due_date)).toBe("2025-10-09");
  });
});
