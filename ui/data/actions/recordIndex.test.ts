import { describe, expect, it } from "vitest";
import type { EntityRecord } from "../../model/entities";
import { applyChanges } from "./apply";
import { changed, type Placement } from "./effect";
import { positionOfId } from "./recordIndex";
import { doc } from "./testFixtures";

describe("positionOfId", () => {
  it("agrees with a scan across branching versions of one collection", () => {
    // A seeded walk: each step applies new, replaced or appended records to a random earlier
    // version, so versions share one index map while holding different records.
    let seed = 7;
    const random = (limit: number) => {
      seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648;
      return seed % limit;
    };
    const versions = [doc({ todos: Array.from({ length: 20 }, (_, index) => ({ id: `t${index}` })) })];
    let fresh = 0;
    for (let step = 0; step < 200; step++) {
      const base = versions[random(versions.length)];
      const placement: Placement = (["first", "last", "existing"] as const)[random(3)];
      const records: EntityRecord[] = [];
      for (let count = random(3) + 1; count > 0; count--) {
        const reuse = random(2) === 0 && base.todos.length > 0;
        records.push({ id: reuse ? base.todos[random(base.todos.length)].id : `n${fresh++}`, step });
      }
      versions.push(applyChanges(base, [changed("todos", records, placement)]));
    }
    const everyId = new Set(versions.flatMap((version) => version.todos.map((todo) => todo.id)));
    everyId.add("never");
    for (const version of versions) {
      for (const id of everyId) {
        expect(positionOfId(version.todos, id)).toBe(version.todos.findIndex((todo) => todo.id === id));
      }
    }
  });

  it("finds the first copy of an id stored twice", () => {
    const twice = [{ id: "a", n: 1 }, { id: "b" }, { id: "a", n: 2 }];
    expect(positionOfId(twice, "a")).toBe(0);
    expect(positionOfId(twice, "c")).toBe(-1);
  });
});
