import type { EntityRecord, SyncArrayKey, SyncCollections, SyncData } from "../../model/entities";
import type { Placement, RecordChange } from "./effect";
import { deriveIndex, hasUniqueIds, positionOfId } from "./recordIndex";

// Applying an action's records to the live document, by id. Only the collections an action
// touches are copied (once each); every other collection keeps its identity, so screens that
// memoise on a collection do not recompute, and a change on a large document stays cheap.

interface Pending {
  record: EntityRecord;
  placement: Placement;
}

export function applyChanges(data: SyncData, changes: readonly RecordChange[]): SyncData {
  const byKey = new Map<SyncArrayKey, Map<string, Pending>>();
  for (const change of changes) {
    if (change.records.length === 0) continue;
    let pending = byKey.get(change.key);
    if (!pending) byKey.set(change.key, (pending = new Map()));
    for (const record of change.records) {
      // A later change of the same id wins.
      pending.delete(record.id);
      pending.set(record.id, { record, placement: change.placement ?? "first" });
    }
  }
  if (byKey.size === 0) return data;

  const next: SyncData = { ...data };
  for (const [key, pending] of byKey) {
    const collections: SyncCollections = next;
    collections[key] = applyToCollection(data[key], pending) as never;
  }
  return next;
}

function applyToCollection(collection: readonly EntityRecord[], pending: Map<string, Pending>): EntityRecord[] {
  const first: EntityRecord[] = [];
  const last: EntityRecord[] = [];

  if (!hasUniqueIds(collection)) {
    // An id stored twice (data from elsewhere): every copy is replaced, found by a scan.
    const present = new Set<string>();
    const body = collection.map((stored) => {
      const update = stored ? pending.get(stored.id) : undefined;
      if (!update) return stored;
      present.add(stored.id);
      return update.record;
    });
    for (const [id, update] of pending) {
      if (!present.has(id) && update.placement !== "existing") (update.placement === "last" ? last : first).push(update.record);
    }
    return [...first, ...body, ...last];
  }

  const replacements: [number, EntityRecord][] = [];
  for (const [id, update] of pending) {
    const position = positionOfId(collection, id);
    if (position >= 0) replacements.push([position, update.record]);
    else if (update.placement !== "existing") (update.placement === "last" ? last : first).push(update.record);
  }
  const result = first.length > 0 ? first.concat(collection) : collection.slice();
  for (const [position, record] of replacements) {
    result[first.length + position] = record;
  }
  for (const record of last) result.push(record);
  deriveIndex(collection, result, first, last);
  return result;
}
