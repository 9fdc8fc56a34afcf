import {
  SYNC_ARRAY_KEYS,
  type EntityRecord,
  type SyncArrayKey,
  type SyncCollections,
  type SyncData,
} from "../model/entities";
import { isPlainObject } from "../model/json";

// Merging runs on every sync over documents of a few hundred thousand records, so each collection
// is indexed by id once and never copied when nothing in it changes: screens memoise on the
// collection arrays, and an untouched collection keeps its identity through a sync.

export function createEmptySyncData(): SyncData {
  const document = { last_sync_timestamp: null } as SyncData;
  for (const key of SYNC_ARRAY_KEYS) document[key] = [];
  return document;
}

/**
 * Any value as a well-formed document: every top-level key kept, every collection an array (a
 * missing, null or non-array collection becomes empty), `last_sync_timestamp` at least null.
 * Collections are taken as they are, not copied and not checked record by record.
 */
export function normalizeSyncData(value?: unknown): SyncData {
  const source = isPlainObject(value) ? value : {};
  const document = { ...createEmptySyncData(), ...source } as SyncData;
  for (const key of SYNC_ARRAY_KEYS) {
    const collection = source[key];
    (document as SyncCollections)[key] = (Array.isArray(collection) ? collection : []) as never;
  }
  document.last_sync_timestamp = (source.last_sync_timestamp ?? null) as number | null;
  return document;
}

/**
 * The current document with an incoming (possibly partial) one merged in, collection by
 * collection. Sync markers follow the incoming document when it carries them.
 */
export function mergeSyncData(current: unknown, incoming: unknown): SyncData {
  const merged = normalizeSyncData(current);
  const update = isPlainObject(incoming) ? incoming : {};
  for (const key of SYNC_ARRAY_KEYS) {
    const arriving = update[key];
    mergeCollection(merged, key, Array.isArray(arriving) ? arriving : []);
  }
  if (hasValue(update.sync_time)) merged.sync_time = update.sync_time;
  if (hasValue(update.last_sync_timestamp)) {
    merged.last_sync_timestamp = update.last_sync_timestamp as number;
  }
  return merged;
}

function mergeCollection<K extends SyncArrayKey>(document: SyncData, key: K, incoming: readonly unknown[]): void {
  const collections: SyncCollections = document;
  collections[key] = mergeEntities(collections[key], incoming as SyncCollections[K]) as SyncCollections[K];
}

// Not a type guard on purpose: it must not narrow the record type of the collection.
function isRecord(value: unknown): boolean {
  return isPlainObject(value);
}

function hasValue(value: unknown): boolean {
  return value !== undefined && value !== null;
}

/** `updated_at` as a number; anything missing or not a finite number reads as 0. */
export function updatedTime(record: unknown): number {
  return isPlainObject(record) ? timeOf(record) : 0;
}

function timeOf(record: { updated_at?: unknown }): number {
  const value = record.updated_at;
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  return 0;
}

/**
 * Whether an incoming copy replaces the stored one. Ties go to the incoming (service) copy, and
 * a copy on either side without a usable `updated_at` never blocks the incoming one.
 */
export function shouldUseIncoming(stored: unknown, incoming: unknown): boolean {
  const storedTime = updatedTime(stored);
  const incomingTime = updatedTime(incoming);
  if (storedTime === 0 || incomingTime === 0) return true;
  return incomingTime >= storedTime;
}

/**
 * One collection merged by id: a later copy replaces an earlier one whole (fields are never
 * mixed), nothing is removed, and the result runs newest `updated_at` first. Equal times keep
 * first-seen order: existing ids in their order, then new ids in arrival order. Entries that are
 * not records at all (null, numbers) are dropped, as no reader could use them.
 */
export function mergeEntities<T extends EntityRecord>(existing: readonly T[], incoming: readonly T[]): T[] {
  const current = Array.isArray(existing) ? existing : [];
  const arriving = Array.isArray(incoming) ? incoming : [];
  return mergeIntoOrdered(current, arriving) ?? mergeAny(current, arriving);
}

/**
 * The common case: the existing collection is already in merged order (every earlier merge left
 * it so). Only the replaced and new records are sorted, and the result is one linear merge of
 * the two runs; when nothing changes the existing array itself comes back. Returns null as soon
 * as the existing collection turns out not to be in merged order.
 */
function mergeIntoOrdered<T extends EntityRecord>(current: readonly T[], arriving: readonly T[]): T[] | null {
  const count = current.length;
  const times = new Float64Array(count);
  const positions = new Map<unknown, number>();
  let previousTime = Number.POSITIVE_INFINITY;
  for (let position = 0; position < count; position++) {
    const record = current[position];
    if (!isRecord(record)) return null;
    const time = timeOf(record);
    if (time > previousTime) return null;
    previousTime = time;
    times[position] = time;
    positions.set(record.id, position);
    if (positions.size !== position + 1) return null; // a duplicate id
  }

  // Positions at or past `count` are new ids, in arrival order.
  const replaced = new Uint8Array(count);
  const replacements = new Map<number, T>();
  const added: T[] = [];
  const addedTimes: number[] = [];
  const changed: number[] = [];
  for (const record of arriving) {
    if (!isRecord(record)) continue;
    const position = positions.get(record.id);
    if (position === undefined) {
      positions.set(record.id, count + added.length);
      changed.push(count + added.length);
      added.push(record);
      addedTimes.push(timeOf(record));
    } else if (position >= count) {
      if (shouldUseIncoming(added[position - count], record)) {
        added[position - count] = record;
        addedTimes[position - count] = timeOf(record);
      }
    } else if (shouldUseIncoming(replacements.get(position) ?? current[position], record)) {
      replacements.set(position, record);
      times[position] = timeOf(record);
      if (replaced[position] === 0) {
        replaced[position] = 1;
        changed.push(position);
      }
    }
  }
  if (changed.length === 0) return current as T[];

  const timeAt = (position: number) => (position < count ? times[position] : addedTimes[position - count]);
  const recordAt = (position: number) =>
    position < count ? (replacements.get(position) as T) : added[position - count];
  const before = (a: number, b: number) => timeAt(b) - timeAt(a) || a - b;
  changed.sort(before);

  // Unchanged existing records are newest first with ascending positions already.
  const result: T[] = new Array(count + added.length);
  let out = 0;
  let next = 0;
  for (let position = 0; position < count; position++) {
    if (replaced[position] === 1) continue;
    const time = times[position];
    while (next < changed.length) {
      const candidate = changed[next];
      const candidateTime = timeAt(candidate);
      if (candidateTime < time || (candidateTime === time && candidate > position)) break;
      result[out++] = recordAt(candidate);
      next++;
    }
    result[out++] = current[position];
  }
  while (next < changed.length) result[out++] = recordAt(changed[next++]);
  return result;
}

/** Any existing collection, with duplicates, stray entries or in any order: map, then sort. */
function mergeAny<T extends EntityRecord>(current: readonly T[], arriving: readonly T[]): T[] {
  const positions = new Map<unknown, number>();
  const slots: T[] = [];
  const times: number[] = [];
  const put = (record: T, fromIncoming: boolean) => {
    const position = positions.get(record.id);
    if (position === undefined) {
      positions.set(record.id, slots.length);
      slots.push(record);
      times.push(timeOf(record));
    } else if (!fromIncoming || shouldUseIncoming(slots[position], record)) {
      slots[position] = record;
      times[position] = timeOf(record);
    }
  };
  for (const record of current) if (isRecord(record)) put(record, false);
  for (const record of arriving) if (isRecord(record)) put(record, true);

  const order = slots.map((_, position) => position);
  order.sort((a, b) => times[b] - times[a] || a - b);
  return order.map((position) => slots[position]);
}
