import type { FocusItem, TaskList } from "../model/entities";
import { EventContent } from "./EventContent";

/**
 * A normal list's content on the Tasks page. The countdown, water and weight cards join the grid
 * ahead of the events when their screens arrive; the grid already takes them as leading cards.
 */
interface NormalListContentProps {
  list: TaskList;
  /** What the Tasks page gathered for the selected normal list; null while there is none. */
  normalContent: { events: FocusItem[]; recentRecordCount: number } | null;
}

export default function NormalListContent({ list, normalContent }: NormalListContentProps) {
  return <EventContent list={list} events={normalContent?.events ?? []} weekRecordCount={normalContent?.recentRecordCount ?? 0} />;
}
