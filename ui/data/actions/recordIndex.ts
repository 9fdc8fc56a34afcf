import type { EntityRecord } from "../../model/entities";

// Finding a record by id in a collection of a hundred thousand records means reading the id of
// each (records of many shapes make every read slow), so an action would cost a scan of its
// collections. Instead each collection array gets an index from id to position once, and an array
// made from it by an action inherits that index: replaced records keep their positions, records
// put first move every position by the same amount (kept as a shift), and new records are added.
// One map is shared by all versions of a collection, so an entry may describe another version:
// every hit is checked against the array, and a failed check falls back to a scan.

interface IdIndex {
  positions: Map<string, number>;
  /** Added to a stored position to give the position in this array. */
  shift: number;
  /** False when the array holds an id twice; such arrays are always scanned. */
  unique: boolean;
}

const indexes = new WeakMap<readonly EntityRecord[], IdIndex>();

function buildIndex(collection: readonly EntityRecord[]): IdIndex {
  const positions = new Map<string, number>();
  let unique = true;
  for (let position = 0; position < collection.length; position++) {
    const id = collection[position]?.id;
    if (positions.has(id)) unique = false;
    positions.set(id, position);
  }
  const index = { positions, shift: 0, unique };
  indexes.set(collection, index);
  return index;
}

function indexOf(collection: readonly EntityRecord[]): IdIndex {
  return indexes.get(collection) ?? buildIndex(collection);
}

/** Whether every id of the collection appears once (then `positionOfId` finds the only copy). */
export function hasUniqueIds(collection: readonly EntityRecord[]): boolean {
  return indexOf(collection).unique;
}

/** Position of the (first) record with the id, or -1. */
export function positionOfId(collection: readonly EntityRecord[], id: string): number {
  const index = indexOf(collection);
  const stored = index.positions.get(id);
  if (stored === undefined && index.unique) return -1;
  if (stored !== undefined) {
    const position = stored + index.shift;
    if (index.unique && collection[position]?.id === id) return position;
  }
  return collection.findIndex((record) => record?.id === id);
}

/**
 * Records the index of an array made from `source` by putting `first` records before it,
 * replacing records in place and appending `last` records after it.
 */
export function deriveIndex(
  source: readonly EntityRecord[],
  result: readonly EntityRecord[],
  first: readonly EntityRecord[],
  last: readonly EntityRecord[],
): void {
  const index = indexes.get(source);
  if (!index || !index.unique) return;
  const shift = index.shift + first.length;
  first.forEach((record, position) => index.positions.set(record.id, position - shift));
  last.forEach((record, offset) => index.positions.set(record.id, first.length + source.length + offset - shift));
  indexes.set(result, { positions: index.positions, shift, unique: true });
}
