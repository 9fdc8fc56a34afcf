import { describe, expect, it } from "vitest";
import type { Todo } from "../../model/entities";
import { applyChanges } from "./apply";
import { changed } from "./effect";
import { doc } from "./testFixtures";

const todo = (id: string, updatedAt = 1, extra: Partial<Todo> = {}): Todo => ({ id, name: id, updated_at: updatedAt, ...extra });

describe("applyChanges", () => {
  const data = doc({ todos: [todo("a"), todo("b"), todo("c")], task_lists: [{ id: "L" }] });

  it("replaces records in place by id and puts new ones first, in the order given", () => {
    const next = applyChanges(data, [changed("todos", [todo("n1", 5), todo("b", 5), todo("n2", 5)])]);
    expect(next.todos.map((item) => [item.id, item.updated_at])).toEqual([
      ["n1", 5],
      ["n2", 5],
      ["a", 1],
      ["b", 5],
      ["c", 1],
    ]);
  });

  it("appends records placed last and never adds records placed on existing ones only", () => {
    const next = applyChanges(data, [
      changed("todos", [todo("tail", 5)], "last"),
      changed("todos", [todo("ghost", 5), todo("a", 5)], "existing"),
    ]);
    expect(next.todos.map((item) => item.id)).toEqual(["a", "b", "c", "tail"]);
    expect(next.todos[0].updated_at).toBe(5);
  });

  it("copies only the collections it changes and never the input", () => {
    const next = applyChanges(data, [changed("todos", [todo("a", 9)])]);
    expect(next).not.toBe(data);
    expect(next.task_lists).toBe(data.task_lists);
    expect(data.todos[0].updated_at).toBe(1);
    expect(applyChanges(data, [changed("todos", [])])).toBe(data);
  });

  it("replaces every copy of an id stored twice", () => {
    const twice = doc({ todos: [todo("a"), todo("a")] });
    expect(applyChanges(twice, [changed("todos", [todo("a", 7)])]).todos.map((item) => item.updated_at)).toEqual([7, 7]);
  });
});
