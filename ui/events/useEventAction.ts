import { useNavigate } from "react-router";
import { useAppState } from "../data/AppStateProvider";
import type { FocusItem } from "../model/entities";
import { eventActionRoute } from "./eventCards";

/** The event action of cards and dots: the record form, quick record, or the focus page. */
export function useEventAction(): (event: FocusItem, date?: string | null) => void {
  const { actions } = useAppState();
  const navigate = useNavigate();
  return (event, date) => {
    const route = eventActionRoute(event, date);
    if (route.kind === "record-form") actions.openRecordModal(event.id, route.date, null);
    else if (route.kind === "quick-record") void actions.quickRecord(event.id);
    else {
      actions.setNav("focus");
      navigate(`/app/focus?eventId=${encodeURIComponent(route.eventId)}`);
    }
  };
}
