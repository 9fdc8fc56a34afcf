import { Drawer } from "antd";
import { useMemo } from "react";
import { useAppState } from "../data/AppStateProvider";
import { isGone } from "../model/status";
import { now as clockNow } from "../schedule/clock";
import { createEventCardItems } from "./eventCards";
import { EventDetail } from "./EventDetail";
import "./events.css";

/** One event's detail pane as a drawer, for pages that show events without the card grid. */
export function EventDetailDrawer({ eventId, onClose }: { eventId: string | null; onClose: () => void }) {
  const { state, actions } = useAppState();
  const { data } = state;
  const event = eventId ? data.focus_items.find((item) => item?.id === eventId && !isGone(item)) : undefined;
  const item = useMemo(
    () => (event ? createEventCardItems([event], data.event_records, data.focus_sessions, clockNow())[0] : null),
    [event, data.event_records, data.focus_sessions],
  );
  return (
    <Drawer open={item !== null} onClose={onClose} closable={false} width={480} destroyOnHidden>
      {item && <EventDetail key={item.event.id} item={item} onClose={onClose} onAddRecord={() => actions.openRecordModal(item.event.id, null, null)} />}
    </Drawer>
  );
}
