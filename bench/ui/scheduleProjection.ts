// Occurrences of the heavy-user document's 500 repeating todos (every repeat type) projected into
// one 42-day month grid, as the calendar views do on every change of the document, against a
// baseline measured in the same run: one linear pass over the same todos that places only each
// todo's current occurrence.
//
//   cd ui && npx tsx ../bench/ui/scheduleProjection.ts [--scale 1] [--runs 200]

import type { Todo } from "../../ui/data/entities";
import { addDays, fromTime, weekStartDate, ymdKey } from "../../ui/schedule/dates";
import { projectTodoOccurrences } from "../../ui/schedule/occurrences";
import { normalizedRepeatType } from "../../ui/schedule/repeat";
import { todoScheduleEndDate, todoStartDate } from "../../ui/schedule/todoDates";
import { HEAVY_DOCUMENT_END, generateHeavyDocument } from "./heavyDocument";

function argument(name: string, fallback: string): string {
  const index = process.argv.indexOf(name);
  return index >= 0 ? process.argv[index + 1] : fallback;
}

const scale = Number(argument("--scale", "1"));
const runs = Math.max(1, Number(argument("--runs", "200")));

/**
 * Median wall times in ms over `runs` rounds after one warm-up round. Each round times every
 * task once, in turn, so a busy machine slows the baseline and the projection alike.
 */
function medians(tasks: readonly (() => number)[]): number[] {
  const times = tasks.map(() => [] as number[]);
  for (const task of tasks) task();
  for (let run = 0; run < runs; run++) {
    tasks.forEach((task, index) => {
      const began = performance.now();
      task();
      times[index].push(performance.now() - began);
    });
  }
  return times.map((list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)]);
}

const document = generateHeavyDocument({ scale });
const todos: Todo[] = document.todos.filter(
  (todo) => !todo.parent_id && normalizedRepeatType(todo.repeat_type) !== "NONE",
);
const types = new Set(todos.map((todo) => normalizedRepeatType(todo.repeat_type)));

// The month grid of the document's last month: 42 days from the Monday on or before the 1st.
const lastDay = fromTime(HEAVY_DOCUMENT_END);
const gridStart = weekStartDate({ y: lastDay.y, m: lastDay.m, d: 1 });
const windowStart = ymdKey(gridStart);
const windowEnd = ymdKey(addDays(gridStart, 41));

/** The baseline: each todo's current occurrence placed against the window, nothing repeated. */
function linearPass(): number {
  let placed = 0;
  for (const todo of todos) {
    const start = todoStartDate(todo);
    if (start !== "" && start <= windowEnd && todoScheduleEndDate(todo) >= windowStart) placed += 1;
  }
  return placed;
}

function projection(): number {
  let occurrences = 0;
  for (const todo of todos) {
    occurrences += projectTodoOccurrences(todo, windowStart, windowEnd).length;
  }
  return occurrences;
}

const [baselineMs, projectionMs] = medians([linearPass, projection]);
const occurrences = projection();

console.log(
  `todos: ${todos.length} repeating of ${types.size} repeat types; ` +
    `window ${windowStart} .. ${windowEnd} (42 days)`,
);
console.log(`linear pass over the todos (current occurrences): ${baselineMs.toFixed(3)} ms`);
console.log(
  `projection of every occurrence: ${projectionMs.toFixed(3)} ms, ${occurrences} occurrences ` +
    `(${((projectionMs * 1000) / occurrences).toFixed(2)} µs each)`,
);
const ratio = (projectionMs / baselineMs).toFixed(2);
console.log(`ratio projection / linear pass: ${ratio}x (median of ${runs} runs)`);
