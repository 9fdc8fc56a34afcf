import { Dropdown, type MenuProps } from "antd";
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { LONG_PRESS_MS, moveOver, pressMovedAway, sameOrder } from "./cardOrder";
import type { EventCardItem } from "./eventCards";
import { WeekEventCard } from "./WeekEventCard";

export interface EventCardGridProps {
  items: readonly EventCardItem[];
  now: number;
  selectedEventId: string | null;
  onAction: (eventId: string, date?: string) => void;
  onSelect: (eventId: string) => void;
  contextMenu: (item: EventCardItem) => MenuProps;
  /** Receives the event ids in their new order when a drag changed it. */
  onReorder?: (eventIds: string[]) => void;
  /** Cards of other kinds (countdowns, health cards) shown before the events. */
  children?: ReactNode;
}

interface Press {
  id: string;
  x: number;
  y: number;
  timer: ReturnType<typeof setTimeout>;
}

/**
 * The card grid. A long press on a card picks it up; while it is held the cards reorder under the
 * pointer, and letting go hands the new order over once. A short press is a click.
 */
export function EventCardGrid({ items, now, selectedEventId, onAction, onSelect, contextMenu, onReorder, children }: EventCardGridProps) {
  const inputOrder = useMemo(() => items.map((item) => item.event.id), [items]);
  const inputKey = inputOrder.join("\u0000");
  const [localOrder, setLocalOrder] = useState<string[] | null>(null);
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const press = useRef<Press | null>(null);
  const suppressClick = useRef(false);
  const cardRefs = useRef(new Map<string, HTMLDivElement>());
  const canReorder = onReorder !== undefined && items.length >= 2;

  // A new set or order of cards from the document makes any local order stale.
  useEffect(() => setLocalOrder(null), [inputKey]);

  const byId = useMemo(() => new Map(items.map((item) => [item.event.id, item])), [items]);
  const order = localOrder ?? inputOrder;
  const shown = order.map((id) => byId.get(id)).filter((item): item is EventCardItem => item !== undefined);

  const cancelPress = () => {
    if (press.current) clearTimeout(press.current.timer);
    press.current = null;
  };

  const orderRef = useRef<string[] | null>(null);
  orderRef.current = localOrder;

  const endDrag = (commit: boolean) => {
    cancelPress();
    document.body.classList.remove("is-card-dragging");
    // The click that ends a drag is not a selection.
    suppressClick.current = true;
    setTimeout(() => (suppressClick.current = false), 0);
    setDraggingId(null);
    const dropped = orderRef.current;
    if (commit && dropped && !sameOrder(dropped, inputOrder)) {
      onReorder?.(dropped);
      return;
    }
    setLocalOrder(null);
  };

  useEffect(() => {
    if (!draggingId) return;
    const onMove = (move: PointerEvent) => {
      for (const [id, element] of cardRefs.current) {
        if (id === draggingId) continue;
        const box = element.getBoundingClientRect();
        if (move.clientX >= box.left && move.clientX <= box.right && move.clientY >= box.top && move.clientY <= box.bottom) {
          setLocalOrder((current) => moveOver(current ?? inputOrder, draggingId, id));
          break;
        }
      }
    };
    const onUp = () => endDrag(true);
    const onKey = (key: KeyboardEvent) => key.key === "Escape" && endDrag(false);
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("keydown", onKey);
    };
  }, [draggingId, inputKey]);

  useEffect(() => cancelPress, []);

  const startPress = (down: ReactPointerEvent, id: string) => {
    if (!canReorder || down.button !== 0) return;
    if ((down.target as HTMLElement).closest("button")) return;
    cancelPress();
    press.current = {
      id,
      x: down.clientX,
      y: down.clientY,
      timer: setTimeout(() => {
        press.current = null;
        setLocalOrder([...inputOrder]);
        setDraggingId(id);
        document.body.classList.add("is-card-dragging");
      }, LONG_PRESS_MS),
    };
  };

  const movePress = (move: ReactPointerEvent) => {
    const pending = press.current;
    if (pending && pressMovedAway(move.clientX - pending.x, move.clientY - pending.y)) cancelPress();
  };

  return (
    <div className="event-card-grid">
      {children}
      {shown.map((item) => (
        <Dropdown key={item.event.id} trigger={["contextMenu"]} menu={contextMenu(item)}>
          <div
            ref={(element) => {
              if (element) cardRefs.current.set(item.event.id, element);
              else cardRefs.current.delete(item.event.id);
            }}
            className="event-card-slot"
            role="button"
            tabIndex={0}
            aria-pressed={selectedEventId === item.event.id}
            aria-label={typeof item.event.name === "string" ? item.event.name : "事件"}
            data-event-id={item.event.id}
            onPointerDown={(down) => startPress(down, item.event.id)}
            onPointerMove={movePress}
            onPointerUp={cancelPress}
            onPointerCancel={() => (draggingId ? endDrag(false) : cancelPress())}
            onKeyDown={(key) => {
              if (key.key === "Escape") cancelPress();
              if ((key.key === "Enter" || key.key === " ") && key.target === key.currentTarget) {
                key.preventDefault();
                onSelect(item.event.id);
              }
            }}
            onClick={() => {
              if (suppressClick.current || draggingId) return;
              onSelect(item.event.id);
            }}
          >
            <WeekEventCard
              item={item}
              now={now}
              selected={selectedEventId === item.event.id}
              dragging={draggingId === item.event.id}
              onAction={onAction}
            />
          </div>
        </Dropdown>
      ))}
    </div>
  );
}
