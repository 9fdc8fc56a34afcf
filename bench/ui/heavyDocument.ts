// The heavy-user document every benchmark shares: five years of daily use, seeded so that every
// run and every benchmark sees the same data. Records have the shape the service and the other
// clients write, including fields this client never reads.
//
//   cd ui && npx tsx ../bench/ui/heavyDocument.ts --out /tmp/heavy.json [--scale 1] [--seed 1]

import { writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import {
  SYNC_ARRAY_KEYS,
  type Countdown,
  type EntityRecord,
  type EventRecord,
  type FocusItem,
  type FocusPointRecord,
  type FocusSession,
  type Goal,
  type Plan,
  type PlanCompletionRecord,
  type PlanGroup,
  type SyncData,
  type TaskItem,
  type TaskList,
  type Todo,
  type TodoExecutionRecord,
  type TodoGroup,
  type WaterGoal,
  type WaterRecord,
  type WeightGoal,
  type WeightRecord,
} from "../../ui/model/entities";
import type { PropertyDefinition } from "../../ui/model/properties";
import { DAY_MS, dateKey } from "../../ui/schedule/dates";
import { argument, numberArgument } from "./harness";

export interface HeavyDocumentOptions {
  seed?: number;
  /** 1 is the full heavy user; 0.1 a tenth of every count, and so on. */
  scale?: number;
}

/** The last day of the generated history (local midnight); benchmarks pin "today" here. */
export const HEAVY_DOCUMENT_END = new Date(2025, 5, 1).getTime();
const YEARS = 5;

const BASE_COUNTS = {
  normalLists: 8,
  todoLists: 6,
  goalLists: 10,
  events: 40,
  eventRecords: 100_000,
  focusSessions: 20_000,
  todos: 5_000,
  repeatingTodos: 500,
  todosWithSubTodos: 2_000,
  plans: 50,
  planCompletions: 20_000,
  countdowns: 30,
  healthDays: 3 * 365 + 1,
  focusPoints: 2_000,
};

const TODO_REPEAT_TYPES = [
  "DAILY",
  "WEEKLY",
  "MONTHLY",
  "YEARLY",
  "WORKDAY",
  "EBBINGHAUS",
  "CUSTOM",
  "CROSS_DAY_SMART",
  "CROSS_DAY_CUSTOM",
] as const;
const PLAN_REPEAT_TYPES = [
  "NONE",
  "DAILY",
  "WEEKLY",
  "MONTHLY_DATE",
  "INTERVAL_DAYS",
  "INTERVAL_WEEKS",
  "INTERVAL_MONTHS",
  "NATURAL_WEEK",
  "NATURAL_MONTH",
  "NATURAL_YEAR",
  "WEEKLY_DAYS",
  "MONTHLY_DAYS",
  "EBBINGHAUS",
] as const;
const PLAN_RECORD_TYPES = [
  "CHECK_IN",
  "QUANTIFIED",
  "LINKED_EVENT_COUNT",
  "LINKED_EVENT_PROP",
  "LINKED_FOCUS_DURATION",
  "LINKED_FOCUS_COUNT",
  "LINKED_TODO",
] as const;
const PROPERTY_TYPES = ["SWITCH", "NUMBER", "TEXT", "SINGLE_CHOICE", "MULTIPLE_CHOICE", "RATING", "IMAGE"] as const;
const REMINDERS = ["", "", "ON_TIME", "FIVE_MINUTES", "TEN_MINUTES", "THIRTY_MINUTES", "ONE_HOUR", "ONE_DAY"];
const QUADRANTS = ["URGENT_IMPORTANT", "NOT_URGENT_IMPORTANT", "URGENT_NOT_IMPORTANT", "NOT_URGENT_NOT_IMPORTANT"];
const COLORS = ["#FF6D00", "#FFD600", "#00C853", "#2962FF", "#6200EA", "#AA00FF", "#C51162", "#26A69A", "#5C6BC0"];
const EVENT_NAMES = [
  "跑步", "读书", "记账", "喝咖啡", "冥想", "写作", "健身", "背单词", "早餐", "午餐",
  "晚餐", "练琴", "睡眠", "散步", "看电影", "学英语", "做饭", "打扫", "吃药", "游泳",
];
const TODO_WORDS = ["整理", "回复", "准备", "购买", "预约", "提交", "检查", "复习", "联系", "修改"];
const TODO_OBJECTS = [
  "周报", "邮件", "会议材料", "水果", "牙医", "报销单", "代码", "笔记", "房东", "简历",
];
const MOODS = ["distracted", "normal", "focused", "focused", null];
const NOTES = ["很好", "一般", "有点累", "和朋友一起", "下雨"];
const PROPERTY_NAMES: Record<(typeof PROPERTY_TYPES)[number], string> = {
  SWITCH: "完成",
  NUMBER: "数量",
  TEXT: "备注",
  SINGLE_CHOICE: "类别",
  MULTIPLE_CHOICE: "标签",
  RATING: "评分",
  IMAGE: "照片",
};

/** mulberry32: small, fast and the same on every platform. */
function createRandom(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (min: number, max: number) => min + Math.floor(next() * (max - min + 1));
  const pick = <T>(values: readonly T[]): T => values[Math.floor(next() * values.length)];
  const chance = (probability: number) => next() < probability;
  const hex = (length: number) => {
    let text = "";
    for (let i = 0; i < length; i++) text += Math.floor(next() * 16).toString(16);
    return text;
  };
  const uuid = () => `${hex(8)}-${hex(4)}-4${hex(3)}-${pick(["8", "9", "a", "b"])}${hex(3)}-${hex(12)}`;
  return { next, int, pick, chance, uuid };
}

type Random = ReturnType<typeof createRandom>;

/** Local midnight `days` days before the end of the history. */
function dayBefore(days: number): number {
  const end = new Date(HEAVY_DOCUMENT_END);
  return new Date(end.getFullYear(), end.getMonth(), end.getDate() - days).getTime();
}

function localMidnight(time: number): number {
  const date = new Date(time);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

function hhmm(minutes: number): string {
  return `${String(Math.floor(minutes / 60) % 24).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
}

/** Creation and last-change times for a record that happened at `time`. */
function stamps(random: Random, time: number): { created_at: number; updated_at: number } {
  const created = time + random.int(0, 120_000);
  const edited = random.chance(0.1) ? created + random.int(60_000, 30 * DAY_MS) : created;
  return { created_at: created, updated_at: Math.min(edited, HEAVY_DOCUMENT_END + DAY_MS - 1) };
}

function sometimesDeleted(random: Random, active: string, rate = 0.02): string {
  const roll = random.next();
  if (roll < rate * 0.6) return "deleted";
  if (roll < rate) return "permanently_deleted";
  return active;
}

/** Weights that make a few events and plans carry most of the history, as with real users. */
function weightedPicker<T>(random: Random, values: readonly T[]): () => T {
  const weights = values.map((_, index) => 1 / (1 + index * 0.35));
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  const cumulative: number[] = [];
  let running = 0;
  for (const weight of weights) cumulative.push((running += weight / total));
  return () => {
    const roll = random.next();
    let low = 0;
    let high = cumulative.length - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (cumulative[middle] < roll) low = middle + 1;
      else high = middle;
    }
    return values[low];
  };
}

function makeProperties(random: Random, createdAt: number): PropertyDefinition[] {
  const count = random.int(0, 5);
  const properties: PropertyDefinition[] = [];
  for (let index = 0; index < count; index++) {
    const type =
      index < PROPERTY_TYPES.length && random.chance(0.6) ? PROPERTY_TYPES[index] : random.pick(PROPERTY_TYPES);
    const id = `prop_${createdAt + index}`;
    const isChoice = type === "SINGLE_CHOICE" || type === "MULTIPLE_CHOICE";
    const options = isChoice
      ? Array.from({ length: random.int(2, 5) }, (_, optionIndex) => {
          const label = `选项${optionIndex + 1}`;
          const optionId = `${id}_option_${createdAt + optionIndex}`;
          return { id: optionId, label, name: label, value: optionId, color: COLORS[optionIndex % COLORS.length] };
        })
      : [];
    const required = random.chance(0.2);
    properties.push({
      id,
      name: `${PROPERTY_NAMES[type]}${index + 1}`,
      type,
      description: random.chance(0.3) ? "每次都要填写" : "",
      unit: type === "NUMBER" ? random.pick(["分钟", "次", "元", "公里"]) : "",
      defaultValue: type === "SWITCH" ? "false" : type === "RATING" && random.chance(0.3) ? "3" : "",
      required,
      isRequired: required,
      displayCondition: "",
      level: 0,
      options,
      optionsData: isChoice
        ? JSON.stringify(options.map(({ id: optionId, name, color }) => ({ id: optionId, name, color })))
        : "",
      // Older clients never wrote positions; their lists rely on stored order.
      ...(random.chance(0.7) ? { sortOrder: index } : {}),
    });
  }
  return properties;
}

function propertyValueText(random: Random, property: PropertyDefinition): string | undefined {
  switch (property.type) {
    case "SWITCH":
      return random.chance(0.6) ? "true" : "false";
    case "NUMBER":
      return random.chance(0.9) ? String(random.int(1, 120)) : undefined;
    case "TEXT":
      return random.chance(0.5) ? random.pick(NOTES) : undefined;
    case "RATING":
      return random.chance(0.8) ? String(random.int(1, 5)) : undefined;
    case "IMAGE":
      return random.chance(0.1) ? JSON.stringify([`https://img.example.com/${random.uuid()}.jpg`]) : "[]";
    case "SINGLE_CHOICE": {
      const options = (property.options ?? []) as { id: string }[];
      return random.chance(0.9) ? random.pick(options).id : random.chance(0.5) ? "自定义" : undefined;
    }
    case "MULTIPLE_CHOICE": {
      const options = (property.options ?? []) as { id: string }[];
      const chosen = options.filter(() => random.chance(0.4)).map((option) => option.id);
      if (random.chance(0.1)) chosen.push("其他想法");
      return chosen.length > 0 ? chosen.join(",") : undefined;
    }
    default:
      return undefined;
  }
}

/** The document, every collection newest `updated_at` first as a synced document keeps it. */
export function generateHeavyDocument({ seed = 1, scale = 1 }: HeavyDocumentOptions = {}): SyncData {
  const random = createRandom(seed);
  const count = (base: number) => Math.max(1, Math.round(base * scale));
  const historyDays = YEARS * 365 + 1;
  const randomMoment = (withinDays = historyDays) =>
    dayBefore(random.int(0, withinDays - 1)) + random.int(6 * 60, 23 * 60) * 60_000;
  const start = dayBefore(historyDays);

  // Lists.
  const taskLists: TaskList[] = [];
  const addList = (type: string, name: string, index: number): TaskList => {
    const created = start + index * 3_600_000;
    const list: TaskList = {
      id: random.uuid(),
      name,
      type,
      icon: random.pick(["", "emoji:📚", "mdi:target", "emoji:🏃", "mdi:briefcase"]),
      sort_order: taskLists.length,
      status: index === 1 && type === "NORMAL" ? "paused" : "active",
      created_at: created,
      updated_at: created,
    };
    taskLists.push(list);
    return list;
  };
  const addLists = (type: string, base: number, name: string) =>
    Array.from({ length: count(base) }, (_, index) => addList(type, `${name}${index + 1}`, index));
  const normalLists = addLists("NORMAL", BASE_COUNTS.normalLists, "生活清单");
  const todoLists = addLists("TODO", BASE_COUNTS.todoLists, "待办清单");
  const goalLists = addLists("GOAL", BASE_COUNTS.goalLists, "目标");

  // Events, their task items and properties.
  const events: FocusItem[] = [];
  const taskItems: TaskItem[] = [];
  const propertiesByEvent = new Map<string, PropertyDefinition[]>();
  for (let index = 0; index < count(BASE_COUNTS.events); index++) {
    const list = normalLists[index % normalLists.length];
    const created = start + index * DAY_MS;
    const properties = makeProperties(random, created);
    const enableFocus = random.chance(0.5);
    const target = random.pick([25, 30, 45, 60]);
    const event: FocusItem = {
      id: random.uuid(),
      task_list_id: list.id,
      name: `${EVENT_NAMES[index % EVENT_NAMES.length]}${index >= EVENT_NAMES.length ? index : ""}`,
      icon: random.pick(["📝", "🏃", "📖", "💰", "☕", "🧘", "mdi:dumbbell"]),
      color: random.pick(COLORS),
      sort_order: index,
      enable_focus: enableFocus,
      focus_item_mode: enableFocus && random.chance(0.7) ? "pomodoro" : "timer",
      target_duration: target,
      rest_duration: 5,
      quick_checkin_duration: target,
      is_quick_checkin: false,
      is_quick_record: random.chance(0.3),
      action_mode: enableFocus && random.chance(0.3) ? "focus" : "record",
      view_type: random.pick(["monthly", "monthly", "weekly", "compact"]),
      tags: random.chance(0.4) ? "健康,习惯" : "",
      dynamic_properties: JSON.stringify(properties),
      extra_info:
        properties.length > 0 && random.chance(0.5)
          ? JSON.stringify({ timelineDisplayPropertyId: properties[0].id })
          : "{}",
      mode: "番茄钟",
      repeatType: "无限",
      focus_mode: "relaxed",
      whitelist_apps: "",
      reward_type: "fixed",
      reward_points: 10,
      reward_time_interval: 25,
      status: index === 7 ? "archived" : index === 13 ? "deleted" : "normal",
      created_at: created,
      updated_at: created + random.int(0, 400) * DAY_MS,
    };
    events.push(event);
    propertiesByEvent.set(event.id, properties);
    taskItems.push({
      id: random.uuid(),
      task_list_id: list.id,
      type: "EVENT_ITEM",
      entity_id: event.id,
      sort_order: Math.floor(index / normalLists.length),
      is_visible: true,
      is_expanded: true,
      status: event.status === "deleted" ? "deleted" : "active",
      created_at: created,
      updated_at: event.updated_at,
    });
  }
  const pickEvent = weightedPicker(random, events);

  // Event records.
  const eventRecords: EventRecord[] = [];
  for (let index = 0; index < count(BASE_COUNTS.eventRecords); index++) {
    const event = pickEvent();
    const begin = randomMoment();
    const quick = event.is_quick_record && random.chance(0.5);
    const values: Record<string, string> = {};
    for (const property of propertiesByEvent.get(event.id) ?? []) {
      const text = propertyValueText(random, property);
      if (text !== undefined) values[property.id] = text;
    }
    eventRecords.push({
      id: random.uuid(),
      event_id: event.id,
      start_timestamp: begin,
      end_timestamp: quick ? null : random.chance(0.5) ? begin : begin + random.int(5, 120) * 60_000,
      property_values: JSON.stringify(values),
      status: sometimesDeleted(random, "active"),
      ...stamps(random, begin),
    });
  }

  // Focus sessions over the focus-enabled events.
  const focusEvents = events.filter((event) => event.enable_focus);
  const pickFocusEvent = weightedPicker(random, focusEvents.length > 0 ? focusEvents : events);
  const focusSessions: FocusSession[] = [];
  for (let index = 0; index < count(BASE_COUNTS.focusSessions); index++) {
    const event = pickFocusEvent();
    const begin = randomMoment();
    const seconds = random.chance(0.01) ? 0 : random.int(5, 90) * 60 + random.int(0, 59);
    focusSessions.push({
      id: random.uuid(),
      focus_item_id: event.id,
      focus_item_name: event.name,
      entity_type: "event_item",
      entity_id: event.id,
      start_time: begin,
      end_time: begin + seconds * 1000,
      duration: seconds,
      mood: random.pick(MOODS),
      reflection: random.chance(0.2) ? "今天状态不错" : null,
      notes: random.chance(0.05) ? "中途被打断一次" : null,
      is_manual_entry: random.chance(0.03),
      status: random.chance(0.02) ? "deleted" : "normal",
      ...stamps(random, begin + seconds * 1000),
    });
  }

  // Todo groups, todos, sub-todos and the execution records of repeating series.
  const todoGroups: TodoGroup[] = [];
  for (const list of todoLists) {
    for (let index = 0; index < 3; index++) {
      const created = (list.created_at ?? start) + index * 60_000;
      todoGroups.push({
        id: random.uuid(),
        task_list_id: list.id,
        name: ["工作", "家里", "学习"][index],
        sort_order: index,
        status: "active",
        created_at: created,
        updated_at: created,
      });
    }
  }
  const todos: Todo[] = [];
  const executionRecords: TodoExecutionRecord[] = [];
  const todoCount = count(BASE_COUNTS.todos);
  const repeatingCount = Math.min(todoCount, count(BASE_COUNTS.repeatingTodos));
  const withSubTodos = Math.min(todoCount, count(BASE_COUNTS.todosWithSubTodos));
  for (let index = 0; index < todoCount; index++) {
    const list = todoLists[index % todoLists.length];
    const groups = todoGroups.filter((group) => group.task_list_id === list.id);
    const created = randomMoment();
    const hasDate = random.chance(0.8);
    const due = hasDate ? localMidnight(created) + random.int(0, 14) * DAY_MS : null;
    const repeating = index < repeatingCount;
    const repeatType = repeating ? TODO_REPEAT_TYPES[index % TODO_REPEAT_TYPES.length] : "NONE";
    const crossDay = repeatType === "CROSS_DAY_SMART" || repeatType === "CROSS_DAY_CUSTOM";
    const customised = crossDay || repeatType === "CUSTOM";
    const dueDate = repeating ? localMidnight(created) : due;
    const timed = dueDate !== null && random.chance(0.4);
    const startMinutes = random.int(7 * 60, 20 * 60);
    const completed = !repeating && dueDate !== null && dueDate < HEAVY_DOCUMENT_END && random.chance(0.85);
    const id = random.uuid();
    const todo: Todo = {
      id,
      task_list_id: list.id,
      parent_id: null,
      name: `${random.pick(TODO_WORDS)}${random.pick(TODO_OBJECTS)}`,
      description: random.chance(0.2) ? "记得带上资料" : "",
      date_type: dueDate === null ? "NO_DATE" : "CUSTOM",
      due_date: dueDate,
      due_time: timed ? hhmm(startMinutes) : null,
      schedule_mode: crossDay ? "RANGE" : "DATE",
      is_all_day: crossDay ? random.chance(0.5) : false,
      end_date: crossDay && dueDate !== null ? dueDate + random.int(1, 3) * DAY_MS : timed ? dueDate : null,
      end_time: timed ? hhmm(startMinutes + 60) : null,
      reminders: random.pick(REMINDERS),
      repeat_type: repeatType,
      repeat_days: customised ? random.int(1, 5) : repeatType === "EBBINGHAUS" ? random.int(0, 5) : null,
      repeat_interval_unit: crossDay ? random.pick(["DAY", "WEEK", "MONTH", "YEAR"]) : null,
      repeat_end_date: repeating && random.chance(0.2) ? HEAVY_DOCUMENT_END + 180 * DAY_MS : null,
      repeat_end_count: null,
      execution_model_version: repeating ? 2 : 1,
      repeat_series_id: repeating ? id : null,
      series_start_at: repeating ? dueDate : null,
      series_end_at: null,
      extra_info: customised
        ? JSON.stringify({
            todoSchedulePreferences: { skipLegalHolidays: random.chance(0.3), repeatSemanticsVersion: 2 },
          })
        : "{}",
      quadrant: random.pick(QUADRANTS),
      group_id: random.chance(0.6) ? random.pick(groups).id : null,
      linked_event_id: random.chance(0.05) ? random.pick(events).id : null,
      calendar_event_id: null,
      is_completed: completed,
      completed_at: completed ? (dueDate ?? created) + random.int(8, 22) * 3_600_000 : null,
      sort_order: index,
      status: random.chance(0.03) ? "ABANDONED" : sometimesDeleted(random, "active", 0.04),
      ...stamps(random, created),
    };
    todos.push(todo);

    if (index >= repeatingCount && index < repeatingCount + withSubTodos) {
      const subCount = random.int(1, 4);
      for (let subIndex = 0; subIndex < subCount; subIndex++) {
        const subCreated = created + (subIndex + 1) * 30_000;
        const subDone = completed || random.chance(0.3);
        todos.push({
          id: random.uuid(),
          task_list_id: list.id,
          parent_id: id,
          name: `步骤${subIndex + 1}`,
          description: "",
          date_type: "NO_DATE",
          due_date: null,
          due_time: null,
          schedule_mode: "DATE",
          is_all_day: false,
          end_date: null,
          end_time: null,
          reminders: "",
          repeat_type: "NONE",
          repeat_days: null,
          repeat_interval_unit: null,
          repeat_end_date: null,
          repeat_end_count: null,
          execution_model_version: 1,
          repeat_series_id: null,
          series_start_at: null,
          series_end_at: null,
          extra_info: "{}",
          quadrant: "NOT_URGENT_NOT_IMPORTANT",
          group_id: null,
          linked_event_id: null,
          calendar_event_id: null,
          is_completed: subDone,
          completed_at: subDone ? (todo.completed_at ?? subCreated + DAY_MS) : null,
          sort_order: subIndex,
          status: "active",
          ...stamps(random, subCreated),
        });
      }
    }

    if (repeating && dueDate !== null) {
      const occurrences = random.int(5, 15);
      let scheduled = dueDate;
      for (let occurrence = 0; occurrence < occurrences && scheduled < HEAVY_DOCUMENT_END; occurrence++) {
        const done = random.chance(0.8);
        const doneAt = scheduled + random.int(8, 22) * 3_600_000;
        executionRecords.push({
          id: random.uuid(),
          todo_id: id,
          scheduled_at: scheduled,
          execution_status: done ? "completed" : "scheduled",
          completed_at: done ? doneAt : null,
          sub_todo_snapshot: "[]",
          status: "active",
          ...stamps(random, doneAt),
        });
        scheduled = localMidnight(scheduled + random.int(1, 7) * DAY_MS + 12 * 3_600_000);
      }
    }
  }

  // Goal lists: goal, plan groups with their task items, plans and check-ins.
  const goals: Goal[] = [];
  const planGroups: PlanGroup[] = [];
  const plans: Plan[] = [];
  goalLists.forEach((list, listIndex) => {
    const created = list.created_at ?? start;
    const goal: Goal = {
      id: random.uuid(),
      task_list_id: list.id,
      title: list.name,
      start_date: created,
      end_date: listIndex % 3 === 0 ? 0 : HEAVY_DOCUMENT_END + 365 * DAY_MS,
      encouragement: random.chance(0.5) ? "坚持就是胜利" : "",
      enable_real_time_countdown: false,
      background_type: "DEFAULT",
      custom_background_path: "",
      status: "active",
      created_at: created,
      updated_at: created,
    };
    goals.push(goal);
    taskItems.push({
      id: random.uuid(),
      task_list_id: list.id,
      type: "GOAL",
      entity_id: goal.id,
      sort_order: 0,
      is_visible: true,
      is_expanded: true,
      status: "active",
      created_at: created,
      updated_at: created,
    });
    for (let groupIndex = 0; groupIndex < 2; groupIndex++) {
      const group: PlanGroup = {
        id: random.uuid(),
        task_list_id: list.id,
        name: groupIndex === 0 ? "默认计划组" : `阶段${groupIndex + 1}`,
        sort_order: groupIndex,
        status: "active",
        created_at: created,
        updated_at: created,
      };
      planGroups.push(group);
      taskItems.push({
        id: random.uuid(),
        task_list_id: list.id,
        type: "GOAL_PLAN_GROUP",
        entity_id: group.id,
        sort_order: groupIndex + 1,
        is_visible: true,
        is_expanded: true,
        status: "active",
        created_at: created,
        updated_at: created,
      });
    }
  });
  for (let index = 0; index < count(BASE_COUNTS.plans); index++) {
    const group = planGroups[index % planGroups.length];
    const created = start + random.int(0, 365) * DAY_MS;
    const repeatType = PLAN_REPEAT_TYPES[index % PLAN_REPEAT_TYPES.length];
    const recordType = PLAN_RECORD_TYPES[index % PLAN_RECORD_TYPES.length];
    const quantified = recordType === "QUANTIFIED";
    const linksEvent = recordType === "LINKED_EVENT_COUNT" || recordType === "LINKED_EVENT_PROP";
    const linkedEvent = linksEvent ? random.pick(events) : null;
    const linkedProperty =
      recordType === "LINKED_EVENT_PROP" && linkedEvent
        ? (propertiesByEvent.get(linkedEvent.id) ?? []).find((property) => property.type === "NUMBER")
        : undefined;
    const dateType = index % 3 === 0 ? "NO_DATE" : index % 3 === 1 ? "DATE_RANGE" : "SINGLE_DAY";
    const startDate = dateType === "NO_DATE" ? null : localMidnight(created);
    plans.push({
      id: random.uuid(),
      plan_group_id: group.id,
      name: `计划${index + 1}`,
      date_type: dateType,
      start_date: startDate,
      end_date:
        dateType === "DATE_RANGE" ? HEAVY_DOCUMENT_END + 90 * DAY_MS : dateType === "SINGLE_DAY" ? startDate : null,
      repeat_type: repeatType,
      week_days: repeatType === "WEEKLY" ? [1, 3, 5] : [],
      month_days: repeatType === "MONTHLY_DATE" ? [1, 15] : [],
      interval_days: repeatType === "INTERVAL_DAYS" ? random.int(1, 5) : 0,
      interval_weeks: repeatType === "INTERVAL_WEEKS" ? random.int(1, 3) : 0,
      interval_months: repeatType === "INTERVAL_MONTHS" ? random.int(1, 3) : 0,
      weekly_days: repeatType === "WEEKLY_DAYS" ? random.int(1, 6) : 0,
      monthly_days: repeatType === "MONTHLY_DAYS" ? random.int(1, 20) : 0,
      custom_rule: "",
      record_type: recordType,
      has_target_amount: recordType !== "CHECK_IN",
      target_amount: recordType === "CHECK_IN" ? 0 : quantified ? random.int(1, 50) : random.int(1, 10),
      unit: quantified ? random.pick(["页", "公里", "个"]) : "",
      check_in_swipe_amount: 1,
      linked_entity_type: linkedEvent ? "event" : null,
      linked_entity_id: linkedEvent ? linkedEvent.id : null,
      linked_entity_name: linkedEvent ? linkedEvent.name : null,
      linked_property_id: linkedProperty ? linkedProperty.id : null,
      linked_property_name: linkedProperty ? linkedProperty.name : null,
      linked_stats_mode: linkedEvent && random.chance(0.5) ? "INCLUDE_HISTORY" : null,
      linked_stats_start_at: null,
      extra_info: quantified && random.chance(0.5) ? JSON.stringify({ allowDecimalCompletion: true }) : "{}",
      today_completed_count: 0,
      total_completed_count: 0,
      sort_order: Math.floor(index / planGroups.length),
      status: index === 4 ? "completed" : index === 9 ? "paused" : "active",
      created_at: created,
      updated_at: created,
    });
  }
  const pickPlan = weightedPicker(random, plans);
  const completions: PlanCompletionRecord[] = [];
  const planTotals = new Map<string, number>();
  // Check-ins start in the second year, after the goals were set up.
  const completionTimes = Array.from({ length: count(BASE_COUNTS.planCompletions) }, () =>
    randomMoment(historyDays - 366),
  ).sort((a, b) => a - b);
  const todayKey = dateKey(HEAVY_DOCUMENT_END);
  for (const time of completionTimes) {
    const plan = pickPlan();
    const amount = plan.record_type === "QUANTIFIED" ? random.int(1, 10) : 1;
    const total = (planTotals.get(plan.id) ?? 0) + amount;
    planTotals.set(plan.id, total);
    plan.total_completed_count = total;
    const date = dateKey(time);
    if (date === todayKey) plan.today_completed_count = (plan.today_completed_count ?? 0) + amount;
    plan.updated_at = Math.max(plan.updated_at ?? 0, time);
    completions.push({
      id: random.uuid(),
      plan_id: plan.id,
      date,
      completed_amount: amount,
      total_amount_at_time: total,
      target_amount: plan.target_amount,
      record_type: plan.record_type,
      note: random.chance(0.1) ? "今天完成得很轻松" : "",
      focus_session_id: null,
      event_record_id: null,
      status: sometimesDeleted(random, "active"),
      ...stamps(random, time),
    });
  }

  // Countdowns, water and weight cards.
  const countdowns: Countdown[] = Array.from({ length: count(BASE_COUNTS.countdowns) }, (_, index) => {
    const created = randomMoment();
    return {
      id: random.uuid(),
      task_list_id: normalLists[index % normalLists.length].id,
      title: random.pick(["春节", "生日", "考试", "旅行", "发工资", "纪念日"]) + (index + 1),
      target_at: HEAVY_DOCUMENT_END + random.int(-200, 400) * DAY_MS,
      calendar_type: "solar",
      lunar_month: null,
      lunar_day: null,
      lunar_leap: null,
      repeat_type: random.pick(["none", "none", "yearly", "monthly", "weekly", "daily"]),
      reminders: "",
      background_type: "color",
      background_value: random.pick(COLORS),
      background_full_value: null,
      display_unit: "d",
      card_style: "big_number",
      status: sometimesDeleted(random, "active", 0.1),
      ...stamps(random, created),
    };
  });
  const healthList = normalLists[0];
  const healthStart = dayBefore(count(BASE_COUNTS.healthDays));
  const waterGoal: WaterGoal = {
    id: random.uuid(),
    task_list_id: healthList.id,
    card_title: "喝水",
    daily_goal: 1800,
    quick_amount1: 100,
    quick_amount2: 250,
    quick_amount3: 500,
    view_type: "week",
    status: "active",
    created_at: healthStart,
    updated_at: healthStart,
  };
  const weightGoal: WeightGoal = {
    id: random.uuid(),
    task_list_id: healthList.id,
    card_title: "体重",
    has_target_weight: true,
    target_weight: 65,
    height: 172,
    gender: "MALE",
    need_show_bmi: true,
    status: "active",
    created_at: healthStart,
    updated_at: healthStart,
  };
  const waterRecords: WaterRecord[] = [];
  const weightRecords: WeightRecord[] = [];
  let weight = 75;
  for (let day = count(BASE_COUNTS.healthDays) - 1; day >= 0; day--) {
    const midnight = dayBefore(day);
    const drinks = random.int(2, 6);
    for (let drink = 0; drink < drinks; drink++) {
      const time = midnight + random.int(7 * 60, 22 * 60) * 60_000;
      waterRecords.push({
        id: random.uuid(),
        water_goal_id: waterGoal.id,
        amount: random.pick([100, 250, 250, 500]),
        record_time: time,
        status: sometimesDeleted(random, "active", 0.01),
        ...stamps(random, time),
      });
    }
    weight = Math.max(60, Math.min(85, weight + (random.next() - 0.52) * 0.4));
    const time = midnight + random.int(6 * 60, 9 * 60) * 60_000;
    weightRecords.push({
      id: random.uuid(),
      weight_goal_id: weightGoal.id,
      weight: Math.round(weight * 10) / 10,
      record_time: time,
      photo_file_name: null,
      status: "active",
      ...stamps(random, time),
    });
  }

  // Point records of the service's scheme, written by other clients; opaque here.
  const focusPoints: FocusPointRecord[] = Array.from({ length: count(BASE_COUNTS.focusPoints) }, () => {
    const time = randomMoment();
    return {
      id: random.uuid(),
      points: random.int(1, 20),
      source: "focus",
      reason: "专注奖励",
      status: "active",
      ...stamps(random, time),
    };
  });

  const collections: Record<(typeof SYNC_ARRAY_KEYS)[number], EntityRecord[]> = {
    focus_items: events,
    focus_sessions: focusSessions,
    focus_point_records: focusPoints,
    task_lists: taskLists,
    task_items: taskItems,
    event_records: eventRecords,
    todos,
    todo_groups: todoGroups,
    todo_execution_records: executionRecords,
    goals,
    plan_groups: planGroups,
    plans,
    plan_completion_records: completions,
    countdowns,
    water_goals: [waterGoal],
    water_records: waterRecords,
    weight_goals: [weightGoal],
    weight_records: weightRecords,
  };
  const document: Record<string, unknown> = {};
  for (const key of SYNC_ARRAY_KEYS) {
    document[key] = [...collections[key]].sort((a, b) => (b.updated_at ?? 0) - (a.updated_at ?? 0));
  }
  document.sync_time = new Date(HEAVY_DOCUMENT_END).toISOString();
  document.last_sync_timestamp = HEAVY_DOCUMENT_END;
  document.local_snapshot_schema_version = 4;
  return document as SyncData;
}

/** Total number of records over all collections. */
export function recordCount(document: SyncData): number {
  return SYNC_ARRAY_KEYS.reduce((sum, key) => sum + document[key].length, 0);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const out = argument("--out");
  if (!out) {
    console.error("用法：npx tsx ../bench/ui/heavyDocument.ts --out <文件> [--scale 1] [--seed 1]");
    process.exit(2);
  }
  const scale = numberArgument("--scale", 1);
  const seed = numberArgument("--seed", 1);
  if (!(scale > 0) || !Number.isInteger(seed)) {
    console.error("--scale 必须大于 0，--seed 必须是整数");
    process.exit(2);
  }
  const began = performance.now();
  const document = generateHeavyDocument({ seed, scale });
  const text = JSON.stringify(document);
  writeFileSync(out, text);
  const megabytes = Buffer.byteLength(text) / 1_048_576;
  console.log(
    `heavy document: ${recordCount(document)} records, ${megabytes.toFixed(1)} MB, seed ${seed}, scale ${scale}, ` +
      `${(performance.now() - began).toFixed(0)} ms -> ${out}`,
  );
}
