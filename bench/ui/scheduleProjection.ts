// Occurrences of the heavy-user document's 500 repeating todos (every repeat type) projected into
// one 42-day month grid, as the calendar views do on every change of the document, against a
// baseline measured in the same run: one linear pass over the same todos that places only each
// todo's current occurrence.
//
// Each occurrence copies its todo only when its `todo` is first read, so a second figure gives the
// projection with every copy read, as a caller that needs them all pays it.
//
// A last figure shows what the output alone costs: as many bare records as the projection returns,
// holding what an occurrence holds until it is read (its dates and key are made on first read),
// built without any date rule. What the projection takes beyond it is reading each todo's schedule
// and stepping its repeat rule.
//
//   cd ui && npx tsx ../bench/ui/scheduleProjection.ts [--scale 1] [--runs 2000]

import type { Todo } from "../../ui/model/entities";
import { addDays, fromTime, weekStartDate, ymdKey } from "../../ui/schedule/dates";
import { projectTodoOccurrences } from "../../ui/schedule/occurrences";
import { normalizedRepeatType } from "../../ui/schedule/repeat";
import {
  keyDayNumber,
  todoScheduleEndDate,
  todoStartDate,
} from "../../ui/schedule/todoDates";
import { countArgument, interleavedRounds, median, numberArgument, sum } from "./harness";
import { HEAVY_DOCUMENT_END, generateHeavyDocument } from "./heavyDocument";

const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 2000);

interface Timing {
  /** Median wall time of one round. */
  wallMs: number;
  /** Processor time of all rounds together: steadier than wall time on a busy machine. */
  cpuMs: number;
}

/** Times over `runs` rounds after one warm-up round. */
function measure(tasks: readonly (() => number)[]): Timing[] {
  return interleavedRounds(tasks.map((work) => ({ work })), runs).map(({ wall, cpu }) => ({
    wallMs: median(wall),
    cpuMs: sum(cpu),
  }));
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

function projectionReadingCopies(): number {
  let dated = 0;
  for (const todo of todos) {
    for (const occurrence of projectTodoOccurrences(todo, windowStart, windowEnd)) {
      if (occurrence.todo.due_date) dated += 1;
    }
  }
  return dated;
}

// The output alone: per todo as many records as its projection holds, dated from the window's
// first day on.
const countsPerTodo = todos.map(
  (todo) => projectTodoOccurrences(todo, windowStart, windowEnd).length,
);
const windowFirstDay = keyDayNumber(windowStart);

/** What a projected occurrence holds until it is read: its todo, two days and its index. */
interface BareRecord {
  todo: Todo;
  firstDay: number;
  lastDay: number;
  occurrenceIndex: number;
  copy: Todo | undefined;
  key: string | undefined;
}

function bareRecords(): number {
  let records = 0;
  todos.forEach((todo, position) => {
    const list: BareRecord[] = [];
    for (let index = 0; index < countsPerTodo[position]; index += 1) {
      const day = windowFirstDay + index;
      list.push({ todo, firstDay: day, lastDay: day, occurrenceIndex: index, copy: undefined, key: undefined });
    }
    records += list.length;
  });
  return records;
}

const [baseline, projected, withCopies, bare] = measure([
  linearPass,
  projection,
  projectionReadingCopies,
  bareRecords,
]);
const occurrences = projection();

const ratios = (timing: Timing) =>
  `${(timing.wallMs / baseline.wallMs).toFixed(2)}x wall, ` +
  `${(timing.cpuMs / baseline.cpuMs).toFixed(2)}x cpu`;
console.log(
  `todos: ${todos.length} repeating of ${types.size} repeat types; ` +
    `window ${windowStart} .. ${windowEnd} (42 days)`,
);
console.log(`linear pass over the todos (current occurrences): ${baseline.wallMs.toFixed(3)} ms`);
console.log(
  `projection of every occurrence: ${projected.wallMs.toFixed(3)} ms, ${occurrences} occurrences ` +
    `(${((projected.wallMs * 1000) / occurrences).toFixed(2)} µs each)`,
);
console.log(
  `projection with every todo copy read: ${withCopies.wallMs.toFixed(3)} ms ` +
    `(${ratios(withCopies)})`,
);
console.log(`bare output records, no date rules: ${bare.wallMs.toFixed(3)} ms (${ratios(bare)})`);
console.log(
  `ratio projection / linear pass: ${ratios(projected)} ` +
    `(median wall time and total cpu time of ${runs} runs)`,
);
