import { afterEach, describe, expect, it } from "vitest";
import type { Plan } from "../model/entities";
import { resetClock, setClock } from "../schedule/clock";
import {
  dateInputToMillis,
  dateInputValue,
  formatCompletionAmount,
  formatDecimal,
  formatRecordTime,
  generateExecutionMethodDesc,
  getLastCycleText,
  getRepeatSettingDescription,
  recordTypeBadge,
} from "./planTexts";
import { at, day, makePlan, rangePlan, singleDayPlan } from "./planTestFixtures";

describe("getRepeatSettingDescription", () => {
  it.each<[Partial<Plan>, string]>([
    [{ repeat_type: undefined }, "不重复"],
    [{ repeat_type: "daily" }, "每天"],
    [{ repeat_type: "WEEKLY", week_days: [5, 1, 3, 3, 9] }, "每周一、三、五重复"],
    [{ repeat_type: "WEEKLY", week_days: [] }, "每周重复"],
    [{ repeat_type: "MONTHLY_DATE", month_days: [15, 1] }, "1号、15号"],
    [{ repeat_type: "MONTHLY_DATE" }, "每月"],
    [{ repeat_type: "INTERVAL_DAYS", interval_days: 3 }, "每隔3天"],
    [{ repeat_type: "INTERVAL_DAYS", interval_days: 0 }, "每隔1天"],
    [{ repeat_type: "INTERVAL_WEEKS", interval_weeks: 2 }, "每2周"],
    [{ repeat_type: "INTERVAL_MONTHS", interval_months: 3 }, "每3月"],
    [{ repeat_type: "NATURAL_WEEK" }, "每个自然周"],
    [{ repeat_type: "NATURAL_MONTH" }, "每个自然月"],
    [{ repeat_type: "NATURAL_YEAR" }, "每个自然年"],
    [{ repeat_type: "WEEKLY_DAYS", weekly_days: 4 }, "每周4天"],
    [{ repeat_type: "MONTHLY_DAYS", monthly_days: 10 }, "每月10天"],
    [{ repeat_type: "EBBINGHAUS" }, "艾宾浩斯"],
    [{ repeat_type: "CUSTOM", custom_rule: "  周末两次 " }, "周末两次"],
    [{ repeat_type: "CUSTOM", custom_rule: "  " }, "自定义"],
    [{ repeat_type: "SOMETIMES" }, "不重复"],
  ])("%j → %s", (fields, expected) => {
    expect(getRepeatSettingDescription(makePlan(fields))).toBe(expected);
  });
});

describe("generateExecutionMethodDesc", () => {
  it.each<[string, Plan, string[]]>([
    [
      "quantified range with decimals",
      rangePlan("2025-03-01", "2025-12-31", {
        record_type: "QUANTIFIED",
        target_amount: 2.5,
        unit: "公里",
        extra_info: '{"allowDecimalCompletion":true}',
      }),
      ["每天", "量化记录", "每次目标: 2.5公里", "2025年3月1日 — 2025年12月31日"],
    ],
    [
      "linked property on a single day",
      singleDayPlan("2025-03-01", {
        repeat_type: "NONE",
        record_type: "LINKED_EVENT_PROP",
        linked_entity_name: "跑步",
        linked_property_name: "距离",
      }),
      ["不重复", "关联事件「跑步」属性「距离」", "每次目标: 1", "指定日期: 2025年3月1日"],
    ],
    [
      "linked todo without dates or target",
      makePlan({ record_type: "LINKED_TODO", linked_entity_name: null, has_target_amount: false }),
      ["每天", "关联待办「」完成状态", "无目标量", "无日期限制"],
    ],
    [
      "range with an unreadable end",
      makePlan({ date_type: "DATE_RANGE", start_date: at("2025-03-01"), record_type: "LINKED_FOCUS_DURATION", linked_entity_name: "阅读" }),
      ["每天", "关联事件「阅读」专注时长", "每次目标: 1", "2025年3月1日 — "],
    ],
    [
      "single day without a start",
      makePlan({ date_type: "SINGLE_DAY", record_type: "unknown" }),
      ["每天", "记录", "每次目标: 1", "指定日期"],
    ],
  ])("%s", (_label, plan, expected) => {
    expect(generateExecutionMethodDesc(plan)).toEqual(expected);
  });

  it("quantified plans show whole targets unless decimals are allowed in valid extra info", () => {
    const plan = (extra: string) =>
      makePlan({ record_type: "QUANTIFIED", target_amount: 2.4, extra_info: extra });
    expect(generateExecutionMethodDesc(plan("{bad json"))[2]).toBe("每次目标: 2");
    expect(generateExecutionMethodDesc(plan('{"allowDecimalCompletion":"true"}'))[2]).toBe("每次目标: 2");
    expect(generateExecutionMethodDesc(plan('{"allowDecimalCompletion":true}'))[2]).toBe("每次目标: 2.4");
  });
});

describe("recordTypeBadge", () => {
  it.each<[unknown, string]>([
    [undefined, "记录"],
    ["check_in", "记录"],
    ["QUANTIFIED", "手动输入"],
    ["LINKED_EVENT_COUNT", "事件关联"],
    ["LINKED_EVENT_PROP", "事件关联"],
    ["LINKED_FOCUS_DURATION", "专注关联"],
    ["LINKED_FOCUS_COUNT", "专注关联"],
    ["LINKED_TODO", "待办关联"],
    ["OTHER", "记录"],
  ])("%s → %s", (recordType, expected) => {
    expect(recordTypeBadge({ record_type: recordType })).toBe(expected);
  });
});

describe("amount texts", () => {
  it.each<[unknown, boolean, string]>([
    [2.25, true, "2.3"],
    [2.0, true, "2"],
    [2.5, false, "3"],
    [2.4, false, "2"],
    [0.15, true, "0.2"],
    [1.45, true, "1.5"],
    [-2.5, false, "-2"],
    [-0.04, true, "0"],
    [Number.NaN, true, "0"],
    [Number.POSITIVE_INFINITY, false, "0"],
    ["3", false, "0"],
  ])("formatCompletionAmount(%s, %s) = %s", (amount, decimals, expected) => {
    expect(formatCompletionAmount(amount, decimals)).toBe(expected);
  });

  it.each<[unknown, number, string]>([
    [0.4567, 1, "0.5"],
    [1.005, 2, "1.01"],
    [12, 1, "12.0"],
    [Number.NaN, 1, "0.0"],
  ])("formatDecimal(%s, %d) = %s", (value, digits, expected) => {
    expect(formatDecimal(value, digits)).toBe(expected);
  });
});

describe("dates and times", () => {
  afterEach(resetClock);

  it("writes a record's time as 24-hour HH:MM", () => {
    expect(formatRecordTime(at("2025-03-01") + (21 * 60 + 7) * 60_000)).toBe("21:07");
    expect(formatRecordTime(null)).toBe("");
  });

  it("round-trips date inputs through local midnight", () => {
    expect(dateInputValue(at("2025-03-01") + 5 * 3_600_000)).toBe("2025-03-01");
    expect(dateInputToMillis("2025-03-01")).toBe(at("2025-03-01"));
    setClock(() => 1_741_000_000_000);
    expect(dateInputToMillis("")).toBe(1_741_000_000_000);
    expect(dateInputToMillis("2025-02-30")).toBe(1_741_000_000_000);
  });

  it.each<[string | null, string | null, string]>([
    ["2025-03-12", "2025-03-12", "截至今日"],
    ["2025-03-05", "2025-03-12", "截至上周期3月5日"],
    [null, "2025-03-12", ""],
    ["2025-03-05", null, ""],
  ])("getLastCycleText(%s, %s) = %s", (comparison, today, expected) => {
    expect(getLastCycleText(comparison ? day(comparison) : null, today ? day(today) : null)).toBe(expected);
  });
});
