// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FocusItem } from "../model/entities";
import { LONG_PRESS_MS } from "./cardOrder";
import { createEventCardItems } from "./eventCards";
import { EventCardGrid } from "./EventCardGrid";

const NOW = new Date(2025, 2, 20, 21, 30).getTime();
const events: FocusItem[] = ["a", "b", "c", "d"].map((id) => ({ id, name: `事件${id}` }));
const items = createEventCardItems(events, [], [], NOW);

// jsdom lays nothing out: each card gets a row of its own, 100 px high.
function layOut(container: HTMLElement) {
  container.querySelectorAll<HTMLElement>(".event-card-slot").forEach((slot) => {
    const row = events.findIndex((event) => event.id === slot.dataset.eventId);
    slot.getBoundingClientRect = () => ({ left: 0, right: 300, top: row * 100, bottom: row * 100 + 90, width: 300, height: 90, x: 0, y: row * 100, toJSON: () => ({}) });
  });
}

function renderGrid() {
  const onReorder = vi.fn();
  const onSelect = vi.fn();
  const view = render(
    <EventCardGrid items={items} now={NOW} selectedEventId={null} onAction={() => {}} onSelect={onSelect} contextMenu={() => ({ items: [] })} onReorder={onReorder} />,
  );
  layOut(view.container);
  const slot = (id: string) => view.container.querySelector<HTMLElement>(`[data-event-id="${id}"]`)!;
  const order = () => [...view.container.querySelectorAll<HTMLElement>(".event-card-slot")].map((element) => element.dataset.eventId);
  return { slot, order, onReorder, onSelect };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("EventCardGrid long press", () => {
  it("moves a card held past the long press to the card it is dropped on and reports the order once", () => {
    const { slot, order, onReorder, onSelect } = renderGrid();
    fireEvent.pointerDown(slot("a"), { button: 0, clientX: 10, clientY: 10 });
    act(() => vi.advanceTimersByTime(LONG_PRESS_MS));
    expect(document.body.classList.contains("is-card-dragging")).toBe(true);
    act(() => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 20, clientY: 240 }));
    });
    expect(order()).toEqual(["b", "c", "a", "d"]);
    act(() => {
      window.dispatchEvent(new MouseEvent("pointerup", { clientX: 20, clientY: 240 }));
    });
    fireEvent.click(slot("a"));
    expect(onReorder).toHaveBeenCalledTimes(1);
    expect(onReorder).toHaveBeenCalledWith(["b", "c", "a", "d"]);
    expect(onSelect).not.toHaveBeenCalled();
    expect(document.body.classList.contains("is-card-dragging")).toBe(false);
  });

  it.each([
    ["moves 7 px before the long press", (target: HTMLElement) => fireEvent.pointerMove(target, { clientX: 17, clientY: 10 })],
    ["is cancelled", (target: HTMLElement) => fireEvent.pointerCancel(target)],
    ["meets Escape", (target: HTMLElement) => fireEvent.keyDown(target, { key: "Escape" })],
  ])("does not start a drag when the press %s", (_, interrupt) => {
    const { slot, order, onReorder } = renderGrid();
    fireEvent.pointerDown(slot("a"), { button: 0, clientX: 10, clientY: 10 });
    interrupt(slot("a"));
    act(() => vi.advanceTimersByTime(LONG_PRESS_MS * 2));
    act(() => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 20, clientY: 240 }));
      window.dispatchEvent(new MouseEvent("pointerup", { clientX: 20, clientY: 240 }));
    });
    expect(order()).toEqual(["a", "b", "c", "d"]);
    expect(onReorder).not.toHaveBeenCalled();
  });

  it("drops a drag that ends where it began without reporting, and a short press selects", () => {
    const { slot, onReorder, onSelect } = renderGrid();
    fireEvent.pointerDown(slot("b"), { button: 0, clientX: 10, clientY: 110 });
    act(() => vi.advanceTimersByTime(LONG_PRESS_MS));
    act(() => {
      window.dispatchEvent(new MouseEvent("pointerup", { clientX: 10, clientY: 110 }));
    });
    expect(onReorder).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    fireEvent.pointerDown(slot("c"), { button: 0, clientX: 10, clientY: 210 });
    fireEvent.pointerUp(slot("c"));
    fireEvent.click(slot("c"));
    expect(onSelect).toHaveBeenCalledWith("c");
  });
});
