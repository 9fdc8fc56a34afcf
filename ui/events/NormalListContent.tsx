import type { ListContentProps } from "../lists/ListContentPlaceholder";
import { EventContent } from "./EventContent";

/**
 * A normal list's content on the Tasks page. The countdown, water and weight cards join the grid
 * ahead of the events when their screens arrive; the grid already takes them as leading cards.
 */
export default function NormalListContent({ list, normalContent }: ListContentProps) {
  return <EventContent list={list} events={normalContent?.events ?? []} weekRecordCount={normalContent?.recentRecordCount ?? 0} />;
}
