import { describe, expect, it } from "vitest";
import { SYNC_ARRAY_KEYS, type EntityRecord, type Todo } from "../model/entities";
import {
  createEmptySyncData,
  mergeEntities,
  mergeSyncData,
  normalizeSyncData,
  shouldUseIncoming,
} from "./syncDocument";

const rec = (id: string, updated_at?: unknown, extra: Record<string, unknown> = {}): EntityRecord =>
  ({ id, ...(updated_at === undefined ? {} : { updated_at }), ...extra }) as EntityRecord;

const ids = (records: readonly EntityRecord[]) => records.map((record) => record.id);

describe("shouldUseIncoming", () => {
  it.each<[string, unknown, unknown, boolean]>([
    ["tie goes to the incoming copy", 100, 100, true],
    ["later incoming wins", 100, 200, true],
    ["older incoming loses", 200, 100, false],
    ["stored without time", undefined, 100, true],
    ["incoming without time", 100, undefined, true],
    ["stored time zero", 0, 100, true],
    ["incoming time not a number", 100, "soon", true],
    ["stored time NaN", Number.NaN, 5, true],
    ["numeric text is read as a number", 300, "200", false],
  ])("%s", (_label, storedTime, incomingTime, expected) => {
    expect(shouldUseIncoming(rec("a", storedTime), rec("a", incomingTime))).toBe(expected);
  });

  it("takes the incoming copy when nothing is stored", () => {
    expect(shouldUseIncoming(undefined, rec("a", 1))).toBe(true);
  });
});

describe("mergeEntities", () => {
  it.each<[string, EntityRecord[], EntityRecord[], string[], Record<string, string>]>([
    [
      "a tie replaces the stored record whole",
      [rec("a", 100, { v: "old", only_old: 1 })],
      [rec("a", 100, { v: "new" })],
      ["a"],
      { a: "new" },
    ],
    ["an older incoming record is ignored", [rec("a", 200, { v: "old" })], [rec("a", 100, { v: "new" })], ["a"], { a: "old" }],
    [
      "an incoming record without time always replaces",
      [rec("a", 200, { v: "old" })],
      [rec("a", undefined, { v: "new" })],
      ["a"],
      { a: "new" },
    ],
    [
      "records missing from the incoming side stay",
      [rec("a", 300), rec("b", 200), rec("c", 100)],
      [rec("b", 250)],
      ["a", "b", "c"],
      {},
    ],
    [
      "newest first after the merge",
      [rec("a", 300), rec("b", 200)],
      [rec("c", 100), rec("b", 400), rec("d", 350)],
      ["b", "d", "a", "c"],
      {},
    ],
    [
      "equal times keep existing ids in order, then new ids in arrival order",
      [rec("x", 5), rec("a", 5), rec("m", 5)],
      [rec("n2", 5), rec("a", 5), rec("n1", 5)],
      ["x", "a", "m", "n2", "n1"],
      {},
    ],
    [
      "a later duplicate id replaces the earlier one at the earlier position",
      [rec("a", 1, { v: "first" }), rec("b", 1), rec("a", 1, { v: "second" })],
      [],
      ["a", "b"],
      { a: "second" },
    ],
    [
      "duplicates inside the incoming side are merged in turn",
      [rec("a", 100, { v: "stored" })],
      [rec("a", 300, { v: "newest" }), rec("a", 200, { v: "stale" })],
      ["a"],
      { a: "newest" },
    ],
    ["records without time sort last", [rec("a"), rec("b", 10)], [rec("c", "bad")], ["b", "a", "c"], {}],
  ])("%s", (_label, existing, incoming, expectedOrder, expectedValues) => {
    const merged = mergeEntities(existing, incoming);
    expect(ids(merged)).toEqual(expectedOrder);
    for (const [id, value] of Object.entries(expectedValues)) {
      const record = merged.find((entry) => entry.id === id)!;
      expect(record.v).toBe(value);
      expect(record).not.toHaveProperty("only_old");
    }
  });

  it("returns the existing array itself when a merge changes nothing", () => {
    const existing = [rec("a", 300), rec("b", 200)];
    expect(mergeEntities(existing, [])).toBe(existing);
    expect(mergeEntities(existing, [rec("b", 100)])).toBe(existing);
    expect(mergeEntities(existing, [rec("b", 200)])).not.toBe(existing);
  });

  it("drops entries that are not records instead of failing", () => {
    const existing = [rec("a", 2), null, 7] as unknown as EntityRecord[];
    expect(ids(mergeEntities(existing, [null] as unknown as EntityRecord[]))).toEqual(["a"]);
  });

  // The fast path (existing already in merged order) and the general path must both give what a
  // plain map-then-stable-sort gives, for every mix of ties, duplicates and missing times.
  it("matches a plain map-and-sort merge on random collections", () => {
    let seed = 12345;
    const random = () => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed / 0x80000000;
    };
    const randomTime = () => {
      const roll = random();
      if (roll < 0.08) return undefined;
      if (roll < 0.12) return 0;
      return Math.floor(random() * 12) * 10;
    };
    const randomRecords = (count: number, idRange: number, side: string) =>
      Array.from({ length: count }, (_, index) =>
        rec(`r${Math.floor(random() * idRange)}`, randomTime(), { copy: `${side}${index}` }),
      );
    const reference = (existing: EntityRecord[], incoming: EntityRecord[]) => {
      const map = new Map<string, EntityRecord>();
      for (const record of existing) map.set(record.id, record);
      for (const record of incoming) {
        const stored = map.get(record.id);
        if (!stored || shouldUseIncoming(stored, record)) map.set(record.id, record);
      }
      const time = (record: EntityRecord) => (Number.isFinite(Number(record.updated_at)) ? Number(record.updated_at) : 0);
      return [...map.values()].sort((a, b) => time(b) - time(a));
    };

    for (let round = 0; round < 300; round++) {
      const raw = randomRecords(Math.floor(random() * 40), 30, "existing");
      const existing = round % 2 === 0 ? reference(raw, []) : raw;
      const incoming = randomRecords(Math.floor(random() * 20), 45, "incoming");
      expect(mergeEntities(existing, incoming)).toEqual(reference(existing, incoming));
    }
  });
});

describe("normalizeSyncData", () => {
  it.each<[string, unknown]>([
    ["nothing", undefined],
    ["null", null],
    ["an array", []],
    ["a text", "oops"],
  ])("turns %s into an empty document", (_label, value) => {
    const document = normalizeSyncData(value);
    expect(document).toEqual(createEmptySyncData());
    expect(document).not.toHaveProperty("sync_time");
    expect(document.last_sync_timestamp).toBeNull();
  });

  it("keeps extra keys and markers, and turns missing, null or broken collections into empty ones", () => {
    const todos = [{ id: "t" }];
    const document = normalizeSyncData({
      todos,
      plans: null,
      goals: { id: "not a list" },
      sync_time: "2024-01-01 00:00:00",
      last_sync_timestamp: 42,
      local_snapshot_schema_version: 4,
      mobile_settings: { theme: "dark" },
    });
    expect(document.todos).toBe(todos);
    expect(document.plans).toEqual([]);
    expect(document.goals).toEqual([]);
    expect(document.focus_items).toEqual([]);
    expect(document.sync_time).toBe("2024-01-01 00:00:00");
    expect(document.last_sync_timestamp).toBe(42);
    expect(document.local_snapshot_schema_version).toBe(4);
    expect(document.mobile_settings).toEqual({ theme: "dark" });
    expect(Object.keys(createEmptySyncData()).filter((key) => key !== "last_sync_timestamp")).toEqual([
      ...SYNC_ARRAY_KEYS,
    ]);
  });
});

describe("mergeSyncData", () => {
  it("merges every collection, keeps untouched ones as they are and follows the incoming markers", () => {
    const current = normalizeSyncData({
      todos: [rec("t1", 10)],
      plans: [rec("p1", 10)],
      sync_time: "old",
      last_sync_timestamp: 1,
      device_note: "kept",
    });
    const merged = mergeSyncData(current, { todos: [rec("t2", 20)], sync_time: "new", last_sync_timestamp: 2 });
    expect(ids(merged.todos)).toEqual(["t2", "t1"]);
    expect(merged.plans).toBe(current.plans);
    expect(merged.sync_time).toBe("new");
    expect(merged.last_sync_timestamp).toBe(2);
    expect(merged.device_note).toBe("kept");
    expect(current.todos).toHaveLength(1);
  });

  it.each<[string, Record<string, unknown>, unknown, unknown]>([
    ["markers stay when the incoming document has none", {}, "old", 1],
    ["null markers in the incoming document do not erase", { sync_time: null, last_sync_timestamp: null }, "old", 1],
  ])("%s", (_label, incoming, syncTime, cursor) => {
    const merged = mergeSyncData({ sync_time: "old", last_sync_timestamp: 1 }, incoming);
    expect(merged.sync_time).toBe(syncTime);
    expect(merged.last_sync_timestamp).toBe(cursor);
  });

  it("starts from an empty document when there is none", () => {
    const merged = mergeSyncData(undefined, undefined);
    expect(merged).toEqual(createEmptySyncData());
  });

  it("carries fields it does not know through a read-modify-write and a merge", () => {
    const stored: Todo = { id: "t", name: "买菜", updated_at: 100, mobile_color: "#FF0000", tags_v2: ["a"] };
    const document = normalizeSyncData(JSON.parse(JSON.stringify({ todos: [stored] })));
    const edited: Todo = { ...document.todos[0], name: "买水果", updated_at: 200 };
    const merged = mergeSyncData(document, { todos: [edited] });
    const roundTrip = JSON.parse(JSON.stringify(merged)).todos[0];
    expect(roundTrip).toEqual({ id: "t", name: "买水果", updated_at: 200, mobile_color: "#FF0000", tags_v2: ["a"] });
  });
});
