// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { collectPropertyValues } from "../data/actions/events";
import type { EventRecord, FocusItem } from "../model/entities";
import { eventProperties } from "../model/properties";
import { RecordForm } from "./RecordModal";

afterEach(cleanup);

// jsdom has no layout observer; antd's inputs only need it to exist.
beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

const event: FocusItem = {
  id: "e",
  name: "午餐",
  dynamic_properties: JSON.stringify([
    { id: "dish", name: "菜品", type: "MULTIPLE_CHOICE", options: [{ id: "o1", label: "米饭" }, { id: "o2", label: "面条" }, { id: "o3", label: "饺子" }] },
    { id: "ok", name: "满意", type: "SWITCH" },
    { id: "pics", name: "照片", type: "IMAGE" },
  ]),
};
const start = new Date(2025, 2, 20, 12, 0).getTime();

function renderForm(record: EventRecord | null) {
  const onSave = vi.fn();
  render(<RecordForm event={event} record={record} date={null} busy={false} onSave={onSave} onClose={() => {}} onMessage={() => {}} />);
  return onSave;
}

const saved = (onSave: ReturnType<typeof vi.fn>) => {
  const form = onSave.mock.calls[0][0];
  return { form, values: collectPropertyValues(form, eventProperties(event)) };
};

describe("RecordForm", () => {
  it("saves an untouched record with the same values and times", () => {
    const record: EventRecord = { id: "r", event_id: "e", start_timestamp: start, end_timestamp: start, property_values: '{"dish":"o1,o3,外卖","ok":"1"}' };
    const onSave = renderForm(record);
    expect(screen.getByRole("button", { name: "米饭" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "面条" }).getAttribute("aria-pressed")).toBe("false");
    expect((screen.getByLabelText("菜品其他") as HTMLInputElement).value).toBe("外卖");
    fireEvent.click(screen.getByRole("button", { name: "保存修改" }));
    const { form, values } = saved(onSave);
    expect(values).toEqual({ dish: "o1,o3,外卖", ok: "true", pics: "[]" });
    expect(form).toMatchObject({ record_id: "r", start_timestamp: "2025-03-20T12:00", has_end: "" });
  });

  it("writes a new record's switch off as false and its chips in option order", () => {
    const onSave = renderForm(null);
    fireEvent.click(screen.getByRole("button", { name: "饺子" }));
    fireEvent.click(screen.getByRole("button", { name: "米饭" }));
    fireEvent.click(screen.getByRole("button", { name: "保存记录" }));
    const { form, values } = saved(onSave);
    expect(values).toEqual({ dish: "o1,o3", ok: "false", pics: "[]" });
    expect(form.has_end).toBe("on");
  });
});
