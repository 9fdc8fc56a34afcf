import { describe, expect, it } from "vitest";
import { useTimeZone } from "../../schedule/testTimeZone";
import { createInitialAppState } from "../appState";
import type { FocusItem, TaskItem } from "../../model/entities";
import type { PropertyDefinition } from "../../model/properties";
import type { FormInput } from "./forms";
import {
  collectPropertyValues,
  deleteEventRecord,
  deleteFocusItem,
  eventRelationUpdates,
  quickRecord,
  reorderEvents,
  saveEvent,
  saveRecord,
  updateFocusItem,
} from "./events";
import { NOW, EARLIER, changesOf, context, counter, doc, planOf, uploadShape } from "./testFixtures";

useTimeZone("Asia/Shanghai");

const item = (id: string, fields: Partial<TaskItem> = {}): TaskItem => ({
  id,
  task_list_id: "L",
  type: "EVENT_ITEM",
  entity_id: "e",
  sort_order: 3,
  ...fields,
});

describe("eventRelationUpdates", () => {
  const event: FocusItem = { id: "e", task_list_id: "L2", sort_order: 7 };
  const run = (items: TaskItem[], saved: FocusItem = event) => eventRelationUpdates(items, saved, NOW, counter("new"));

  it("moves the first placement with the event and trashes any other", () => {
    const result = run([item("a"), item("other", { entity_id: "x" }), item("b")]);
    expect(result).toEqual([
      { ...item("a"), task_list_id: "L2", sort_order: 7, status: "active", updated_at: NOW },
      { ...item("b"), status: "deleted", updated_at: NOW },
    ]);
  });

  it("makes a placement when the event has none that is live", () => {
    const result = run([item("hidden", { is_visible: false }), item("gone", { status: "deleted" })]);
    expect(result).toEqual([
      {
        id: "new-1",
        task_list_id: "L2",
        type: "EVENT_ITEM",
        entity_id: "e",
        sort_order: 7,
        is_visible: true,
        is_expanded: true,
        status: "active",
        created_at: NOW,
        updated_at: NOW,
      },
    ]);
  });

  it("trashes every placement of an event without a list", () => {
    const result = run([item("a"), item("b")], { id: "e", task_list_id: null });
    expect(result.map((placement) => placement.status)).toEqual(["deleted", "deleted"]);
  });

  it("keeps the placement's own order when the event has none", () => {
    expect(run([item("a")], { id: "e", task_list_id: "L" })[0].sort_order).toBe(3);
  });
});

describe("saveEvent", () => {
  const stored: FocusItem = {
    id: "e",
    name: "旧",
    task_list_id: "L",
    focus_item_mode: "pomodoro",
    focus_mode: "strict",
    reward_points: 20,
    mode: "自定义",
    is_quick_checkin: true,
    extra_info: '{"timelineDisplayPropertyId":"p"}',
    unknown_field: 1,
    created_at: EARLIER,
  };
  const data = doc({ focus_items: [stored], task_items: [item("a")], task_lists: [{ id: "L" }, { id: "L2" }] });
  const properties: PropertyDefinition[] = [{ id: "prop_1", name: "数量", type: "NUMBER", sortOrder: 0 }];

  it("creates an event with the defaults of every empty field and places it in the selected list", () => {
    const ctx = context(data, { selectedTaskListId: "L2" });
    const plan = planOf(saveEvent(ctx, { name: "", icon: "emoji:🏃", enable_focus: "on" }, properties));
    const [event] = changesOf(plan, "focus_items");
    expect(event).toMatchObject({
      name: "新事件",
      icon: "🏃",
      color: "#5c91f5",
      task_list_id: "L2",
      status: "normal",
      sort_order: 1,
      extra_info: "{}",
      enable_focus: true,
      is_quick_record: false,
      focus_item_mode: "timer",
      target_duration: 25,
      rest_duration: 5,
      quick_checkin_duration: 25,
      action_mode: "record",
      view_type: "monthly",
      tags: "",
      mode: "番茄钟",
      repeatType: "无限",
      focus_mode: "relaxed",
      whitelist_apps: "",
      reward_type: "fixed",
      reward_points: 10,
      reward_time_interval: 25,
      is_quick_checkin: false,
      created_at: NOW,
      updated_at: NOW,
    });
    expect(JSON.parse(event.dynamic_properties as string)).toEqual(properties);
    expect(changesOf(plan, "task_items")).toMatchObject([{ entity_id: event.id, task_list_id: "L2", type: "EVENT_ITEM" }]);
    expect(uploadShape(plan)).toEqual(["uploadSync:focus_items,task_items"]);
    expect(plan).toMatchObject({ success: "事件已创建", busy: true });
  });

  it("edits an event, keeping unknown fields and the stored focus settings an empty field leaves open", () => {
    const plan = planOf(
      saveEvent(context(data), { event_id: "e", task_list_id: "L", name: "跑步", target_duration: "40", timer_mode: "" }, []),
    );
    const [event] = changesOf(plan, "focus_items");
    expect(event).toMatchObject({
      name: "跑步",
      unknown_field: 1,
      extra_info: '{"timelineDisplayPropertyId":"p"}',
      focus_item_mode: "pomodoro",
      focus_mode: "strict",
      reward_points: 20,
      mode: "自定义",
      is_quick_checkin: true,
      target_duration: 40,
      quick_checkin_duration: 40,
      created_at: EARLIER,
    });
    expect(plan.success).toBe("事件已更新");
  });

  it("keeps the stored allowed apps for an empty field, and a reward of 0 as 0", () => {
    const withApps = doc({ ...data, focus_items: [{ ...stored, whitelist_apps: "code.exe", reward_time_interval: 0 }] });
    const cases: [FormInput, Partial<FocusItem>][] = [
      [{ whitelist_apps: "" }, { whitelist_apps: "code.exe", reward_points: 20, reward_time_interval: 0 }],
      [{ whitelist_apps: "a.exe", reward_points: "0", reward_time_interval: "0" }, { whitelist_apps: "a.exe", reward_points: 0, reward_time_interval: 0 }],
      [{ reward_points: "-3", reward_time_interval: "x" }, { reward_points: 20, reward_time_interval: 0 }],
    ];
    for (const [fields, expected] of cases) {
      const plan = planOf(saveEvent(context(withApps), { event_id: "e", task_list_id: "L", name: "x", ...fields }, []));
      expect(changesOf(plan, "focus_items")[0]).toMatchObject(expected);
    }
  });

  it("selects the event and its list and closes the dialog", () => {
    const plan = planOf(saveEvent(context(data), { event_id: "e", task_list_id: "L2", name: "x" }, []));
    const base = createInitialAppState({ apiBase: "", auth: null });
    const state = plan.view!({ ...base, draftProperties: properties, ui: { ...base.ui, modal: { type: "event", eventId: "e" } } });
    expect(state.ui).toMatchObject({ selectedTaskListId: "L2", selectedEventId: "e", modal: { type: null } });
    expect(state.draftProperties).toEqual([]);
  });

  it("removes an event from every list when saved without one, and a missing event does nothing", () => {
    const plan = planOf(saveEvent(context(data), { event_id: "e", task_list_id: "", name: "x" }, []));
    expect(changesOf(plan, "focus_items")[0].task_list_id).toBeNull();
    expect(changesOf(plan, "task_items")).toMatchObject([{ id: "a", status: "deleted" }]);
    expect(saveEvent(context(data), { event_id: "nope", name: "x" }, [])).toBeNull();
  });
});

describe("event changes from cards", () => {
  const data = doc({
    focus_items: [
      { id: "e", task_list_id: "L", name: "a" },
      { id: "f", task_list_id: "L", name: "b" },
      { id: "g", task_list_id: "M", name: "c" },
    ],
    task_items: [
      item("ie"),
      item("if", { entity_id: "f" }),
      item("old", { entity_id: "e", status: "permanently_deleted" }),
      item("other", { entity_id: "f", task_list_id: "M" }),
    ],
  });

  it("updateFocusItem moves the event and its placement", () => {
    const plan = planOf(updateFocusItem(context(data), { id: "e", task_list_id: "M" }));
    expect(changesOf(plan, "focus_items")).toEqual([{ id: "e", task_list_id: "M", name: "a", updated_at: NOW }]);
    expect(changesOf(plan, "task_items")).toMatchObject([{ id: "ie", task_list_id: "M" }]);
    expect(plan.success).toBe("事件已更新");
  });

  it("deleteFocusItem trashes the event and its placements, leaving tombstones alone", () => {
    const plan = planOf(deleteFocusItem(context(data), { id: "e" }));
    expect(changesOf(plan, "focus_items")).toMatchObject([{ id: "e", status: "deleted" }]);
    expect(changesOf(plan, "task_items").map((placement) => placement.id)).toEqual(["ie"]);
    expect(plan.success).toBe("事件已删除");
  });

  it("reorderEvents orders the list's events and their placements in that list only", () => {
    const plan = planOf(reorderEvents(context(data), "L", ["f", "e", "g"]));
    expect(changesOf(plan, "focus_items").map((event) => [event.id, event.sort_order])).toEqual([
      ["e", 1],
      ["f", 0],
    ]);
    expect(changesOf(plan, "task_items").map((placement) => [placement.id, placement.sort_order])).toEqual([
      ["ie", 1],
      ["if", 0],
    ]);
    expect(plan.failurePrefix).toBe("排序已保存本地，稍后同步");
    expect(reorderEvents(context(data), "L", ["g"])).toBeNull();
  });

  it("reorderEvents uploads only the events when no placement matches", () => {
    const bare = doc({ focus_items: [{ id: "e", task_list_id: "L" }] });
    expect(uploadShape(planOf(reorderEvents(context(bare), "L", ["e"])))).toEqual(["uploadSync:focus_items"]);
  });
});

describe("collectPropertyValues", () => {
  const property = (id: string, type: string): PropertyDefinition => ({ id, type, name: id });
  const properties = [
    property("multi", "MULTIPLE_CHOICE"),
    property("legacy", "multiple"),
    property("none", "MULTIPLE_CHOICE"),
    property("switchOn", "SWITCH"),
    property("switchOff", "SWITCH"),
    property("images", "IMAGE"),
    property("single", "SINGLE_CHOICE"),
    property("customOnly", "SINGLE_CHOICE"),
    property("text", "TEXT"),
    property("empty", "NUMBER"),
  ];

  it("encodes each type as its record value", () => {
    const form = new FormData();
    form.append("prop_multi", "o1");
    form.append("prop_multi", "o2");
    form.append("prop_multi_custom", " 自定义 ");
    form.append("prop_legacy", "x");
    form.append("prop_switchOn", "on");
    form.append("prop_images", " a.png \n\n b.png\r\n");
    form.append("prop_single", "o3");
    form.append("prop_single_custom", "ignored");
    form.append("prop_customOnly", "");
    form.append("prop_customOnly_custom", " 其他 ");
    form.append("prop_text", "  你好  ");
    form.append("prop_empty", "  ");
    expect(collectPropertyValues(form, properties)).toEqual({
      multi: "o1,o2,自定义",
      legacy: "x",
      switchOn: "true",
      switchOff: "false",
      images: '["a.png","b.png"]',
      single: "o3",
      customOnly: "其他",
      text: "你好",
    });
  });
});

describe("saveRecord", () => {
  const properties = JSON.stringify([{ id: "p", type: "NUMBER", name: "数量" }]);
  const data = doc({
    focus_items: [{ id: "e", dynamic_properties: properties }],
    event_records: [{ id: "r", event_id: "e", status: "active", created_at: EARLIER, extra: "kept" }],
  });

  it("saves a new record first, with its end only when the end switch is on", () => {
    const form = { event_id: "e", start_timestamp: "2025-03-15T08:30", end_timestamp: "2025-03-15T09:00", prop_p: " 3 " };
    const plan = planOf(saveRecord(context(data), form));
    const [record] = changesOf(plan, "event_records");
    const start = new Date("2025-03-15T08:30:00+08:00").getTime();
    expect(record).toMatchObject({ event_id: "e", start_timestamp: start, end_timestamp: start, property_values: '{"p":"3"}', status: "active", created_at: NOW });
    expect(plan).toMatchObject({ success: "事件记录已保存", busy: true });
    const withEnd = planOf(saveRecord(context(data), { ...form, has_end: "on" }));
    expect(changesOf(withEnd, "event_records")[0].end_timestamp).toBe(start + 30 * 60_000);
  });

  it("edits a stored record in place", () => {
    const plan = planOf(saveRecord(context(data), { event_id: "e", record_id: "r", start_timestamp: "2025-03-15T08:30" }));
    expect(changesOf(plan, "event_records")[0]).toMatchObject({ id: "r", extra: "kept", created_at: EARLIER, updated_at: NOW });
    expect(plan.success).toBe("事件记录已更新");
  });

  it.each([
    ["a record of another event", { event_id: "e", record_id: "elsewhere" }, { refusal: "事件记录不存在" }],
    ["a missing event", { event_id: "nope" }, null],
  ])("refuses %s", (_, form, expected) => {
    const withOther = doc({ ...data, event_records: [...data.event_records, { id: "elsewhere", event_id: "x" }] });
    expect(saveRecord(context(withOther), form)).toEqual(expected);
  });
});

describe("quickRecord and deleteEventRecord", () => {
  const data = doc({
    focus_items: [
      {
        id: "quick",
        is_quick_record: true,
        dynamic_properties: JSON.stringify([
          { id: "a", type: "TEXT", defaultValue: "默认" },
          { id: "b", type: "NUMBER", defaultValue: "" },
        ]),
      },
      { id: "slow" },
    ],
    event_records: [{ id: "r", event_id: "slow" }],
  });

  it("records the default values at once for a quick-record event", () => {
    const plan = planOf(quickRecord(context(data), "quick"));
    expect(changesOf(plan, "event_records")).toMatchObject([
      { event_id: "quick", start_timestamp: NOW, end_timestamp: null, property_values: '{"a":"默认"}', status: "active" },
    ]);
    expect(plan.success).toBe("快速记录成功");
  });

  it("opens the record dialog for any other event", () => {
    const plan = planOf(quickRecord(context(data), "slow"));
    expect(plan.changes).toEqual([]);
    const base = createInitialAppState({ apiBase: "", auth: null });
    expect(plan.view!(base).ui.modal).toEqual({ type: "record", eventId: "slow", recordDate: null, recordId: null });
  });

  it("trashes a record", () => {
    const plan = planOf(deleteEventRecord(context(data), { id: "r" }));
    expect(changesOf(plan, "event_records")).toEqual([{ id: "r", event_id: "slow", status: "deleted", updated_at: NOW }]);
    expect(plan.success).toBe("事件记录已删除");
  });
});
