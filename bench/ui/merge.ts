// Merge speed on the heavy-user document, against a baseline measured in the same run that only
// indexes every record by id in a Map and sorts the result by `updated_at` (the least any merge
// by id with newest-first order has to do).
//
//   cd ui && npx tsx ../bench/ui/merge.ts [--scale 1] [--runs 9]

import { SYNC_ARRAY_KEYS, type EntityRecord, type SyncData } from "../../ui/model/entities";
import { mergeSyncData } from "../../ui/data/syncDocument";
import { countArgument, bestOf, numberArgument } from "./harness";
import { HEAVY_DOCUMENT_END, generateHeavyDocument, recordCount } from "./heavyDocument";

const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 9);

function baseline(current: SyncData, incoming: Partial<SyncData>): number {
  let total = 0;
  for (const key of SYNC_ARRAY_KEYS) {
    const byId = new Map<string, EntityRecord>();
    for (const record of current[key] as EntityRecord[]) byId.set(record.id, record);
    for (const record of (incoming[key] ?? []) as EntityRecord[]) byId.set(record.id, record);
    const sorted = [...byId.values()].sort((a, b) => (b.updated_at ?? 0) - (a.updated_at ?? 0));
    total += sorted.length;
  }
  return total;
}

function merge(current: SyncData, incoming: Partial<SyncData>): number {
  return recordCount(mergeSyncData(current, incoming));
}

function compare(label: string, current: SyncData, incoming: Partial<SyncData>): void {
  const base = bestOf(runs, () => baseline(current, incoming));
  const ours = bestOf(runs, () => merge(current, incoming));
  if (base.result !== ours.result) {
    throw new Error(`${label}: merged ${ours.result} records, the baseline ${base.result}`);
  }
  const figure = (ms: number) => ms.toFixed(1).padStart(7);
  console.log(
    `${label.padEnd(46)} merge ${figure(ours.wallMs)} ms (cpu ${figure(ours.cpuMs)})   ` +
      `baseline ${figure(base.wallMs)} ms (cpu ${figure(base.cpuMs)})   ` +
      `ratio ${(ours.wallMs / base.wallMs).toFixed(2)}x (cpu ${(ours.cpuMs / base.cpuMs).toFixed(2)}x)`,
  );
}

/** A seeded shuffle, so the unordered case is the same in every run. */
function shuffled<T>(values: readonly T[], seed: number): T[] {
  const copy = [...values];
  let state = seed;
  for (let index = copy.length - 1; index > 0; index--) {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    const other = state % (index + 1);
    [copy[index], copy[other]] = [copy[other], copy[index]];
  }
  return copy;
}

/**
 * 10,000 incoming records spread over the collections like a busy day on another device:
 * 60 % newer edits of stored records, 10 % stale copies that must lose, 30 % records the
 * document has never seen (taken from a second heavy document).
 */
function incomingBatch(current: SyncData, other: SyncData, size: number): Partial<SyncData> {
  const entries = (document: SyncData) =>
    SYNC_ARRAY_KEYS.flatMap((key) => (document[key] as EntityRecord[]).map((record) => [key, record] as const));
  const stored = entries(current);
  const fresh = entries(other);
  const batch: Partial<Record<(typeof SYNC_ARRAY_KEYS)[number], EntityRecord[]>> = {};
  const add = (key: (typeof SYNC_ARRAY_KEYS)[number], record: EntityRecord) => (batch[key] ??= []).push(record);
  const picks = shuffled(stored, 7).slice(0, Math.round(size * 0.7));
  picks.forEach(([key, record], index) => {
    const newer = index < Math.round(size * 0.6);
    add(key, {
      ...record,
      note: newer ? "在手机上改过" : record.note,
      updated_at: newer ? HEAVY_DOCUMENT_END + 2 * 86_400_000 + index : Math.max(1, (record.updated_at ?? 2) - 1),
    });
  });
  for (const [key, record] of shuffled(fresh, 11).slice(0, size - picks.length)) add(key, record);
  return batch as Partial<SyncData>;
}

const began = performance.now();
// Through JSON text, as documents arrive from the data file and the service.
const current = JSON.parse(JSON.stringify(generateHeavyDocument({ seed: 1, scale }))) as SyncData;
const other = JSON.parse(JSON.stringify(generateHeavyDocument({ seed: 2, scale }))) as SyncData;
const incoming = incomingBatch(current, other, Math.round(10_000 * Math.min(1, scale)));
const unordered = { ...current } as SyncData;
for (const key of SYNC_ARRAY_KEYS) {
  (unordered as unknown as Record<string, unknown>)[key] = shuffled(current[key], 3);
}
const incomingCount = SYNC_ARRAY_KEYS.reduce((sum, key) => sum + (incoming[key]?.length ?? 0), 0);
console.log(
  `documents: ${recordCount(current)} + ${recordCount(other)} records, incoming batch ${incomingCount} ` +
    `(generated in ${((performance.now() - began) / 1000).toFixed(1)} s), best of ${runs} runs`,
);

compare(`${incomingCount} incoming into the synced document`, current, incoming);
compare(`${incomingCount} incoming into an unordered document`, unordered, incoming);
compare("whole second heavy document into the first", current, other);
compare("nothing incoming (an empty download)", current, {});
