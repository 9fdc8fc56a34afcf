import { now } from "../schedule/clock";
import type { EntityRecord, SyncArrayKey } from "../model/entities";
import { uuid } from "../model/uuid";

/** One change waiting for upload, kept in the order it was queued. */
export interface OutboxItem<T extends EntityRecord = EntityRecord> {
  id: string;
  entity: SyncArrayKey;
  entityId: string;
  op: "upsert";
  /** The whole record as it was after the change. */
  payload: T;
  createdAt: number;
}

/** A new outbox item stamped with a fresh id and the current time. */
export function createOutboxItem<T extends EntityRecord>(
  entity: SyncArrayKey,
  entityId: string,
  payload: T,
): OutboxItem<T> {
  return { id: uuid(), entity, entityId, op: "upsert", payload, createdAt: now() };
}
