// The card grid of the heavy-user document's largest normal list: every event's card item (its
// records and sessions newest first, last use, this week's dots, action ring), compared with a
// baseline measured in the same rounds, one pass over the document's event records that reads the
// start of each record of the list's events (the least any card model without an index can do).
//
//   cd ui && npx tsx ../bench/ui/eventCards.ts [--scale 1] [--runs 15]

import { createEventCardItems } from "../../ui/events/eventCards";
import type { FocusItem, SyncData, TaskList } from "../../ui/model/entities";
import { eventsForList, taskListType } from "../../ui/model/listContents";
import { isGone } from "../../ui/model/status";
import { timestamp } from "../../ui/model/time";
import { countArgument, interleavedRounds, medianTimings, numberArgument } from "./harness";
import { HEAVY_DOCUMENT_END, generateHeavyDocument, recordCount } from "./heavyDocument";

const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 15);

function largestNormalList(document: SyncData): { list: TaskList; events: FocusItem[]; records: number } {
  const counts = new Map<unknown, number>();
  for (const record of document.event_records) counts.set(record.event_id, (counts.get(record.event_id) ?? 0) + 1);
  let best: { list: TaskList; events: FocusItem[]; records: number } | null = null;
  for (const list of document.task_lists) {
    if (isGone(list) || taskListType(list) !== "NORMAL") continue;
    const events = eventsForList(list, document.task_items, document.focus_items);
    const records = events.reduce((total, event) => total + (counts.get(event.id) ?? 0), 0);
    if (!best || records > best.records) best = { list, events, records };
  }
  if (!best) throw new Error("the document has no normal list");
  return best;
}

const document = generateHeavyDocument({ scale });
const { list, events, records } = largestNormalList(document);
const ids = new Set<unknown>(events.map((event) => event.id));
// The week shown is the document's last week, so the strips are full.
const now = HEAVY_DOCUMENT_END - 3_600_000;

function onePass(): number {
  let latest = 0;
  for (const record of document.event_records) {
    if (!ids.has(record.event_id)) continue;
    const start = timestamp(record.start_timestamp);
    if (start > latest) latest = start;
  }
  return latest;
}

function cardModel(): number {
  const items = createEventCardItems(events, document.event_records, document.focus_sessions, now);
  return items.reduce((total, item) => total + item.week.reduce((dots, dot) => dots + dot.count, 0), 0);
}

const [pass, model] = medianTimings(interleavedRounds([{ work: onePass }, { work: cardModel }], runs));

console.log(`document: ${recordCount(document)} records (scale ${scale}), ${document.event_records.length} event records`);
console.log(`largest normal list "${list.name}": ${events.length} events, ${records} records`);
console.log(`card grid model: ${model.wallMs.toFixed(2)} ms wall, ${model.cpuMs.toFixed(2)} ms CPU`);
console.log(`baseline, one pass over the records: ${pass.wallMs.toFixed(2)} ms wall, ${pass.cpuMs.toFixed(2)} ms CPU`);
console.log(`ratio card model / one pass: ${(model.wallMs / pass.wallMs).toFixed(2)}x wall, ${(model.cpuMs / pass.cpuMs).toFixed(2)}x CPU (target <= 3x)`);
