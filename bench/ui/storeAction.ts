// Store actions on the heavy-user document, the way the store runs them: build the plan from the
// live document, then apply it to that document by id. Each action runs on the result of the one
// before, as in the application. The baseline, measured in the same run, copies the collection
// arrays the action changes (the least an action on an immutable document has to do), so the
// ratio says whether an action costs more than that copy: no whole-document copies, no scans.
//
//   cd ui && npx tsx ../bench/ui/storeAction.ts [--scale 1] [--runs 101] [--batch 20]

import { applyChanges } from "../../ui/data/actions/apply";
import { createActionContext, type ActionContext, type ActionOutcome } from "../../ui/data/actions/effect";
import { deleteTodo, toggleTodo } from "../../ui/data/actions/todos";
import { restoreDeletedItem } from "../../ui/data/actions/trash";
import { createInitialUiState, type AppState } from "../../ui/data/appState";
import type { SyncData, Todo } from "../../ui/model/entities";
import { isGone } from "../../ui/model/status";
import { setClock } from "../../ui/schedule/clock";
import { countArgument, interleavedRounds, medianTimings, numberArgument, type RoundTask, type Timing } from "./harness";
import { HEAVY_DOCUMENT_END, generateHeavyDocument, recordCount } from "./heavyDocument";

const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 101);
// One action takes microseconds: each timed sample runs a batch of them, so the timer's
// resolution and the garbage collection that the copies cause are shared out evenly.
const batch = countArgument("--batch", 20);

// "Today" is the last day of the generated history, and every action happens at one moment of it.
const NOW = HEAVY_DOCUMENT_END + 10 * 3_600_000;
setClock(() => NOW);

let nextId = 0;
const newId = () => `bench-${++nextId}`;

/** The part of the store an action reads and writes. */
let state: Pick<AppState, "data" | "ui"> = {
  // Through JSON text, as documents arrive from the data file and the service.
  data: JSON.parse(JSON.stringify(generateHeavyDocument({ scale }))) as SyncData,
  ui: createInitialUiState("/app/tasks"),
};

/** Runs one action as the store does: plan from the current document, applied to it by id. */
function perform(build: (ctx: ActionContext) => ActionOutcome): number {
  const outcome = build(createActionContext(state, NOW, newId));
  if (outcome === null || "refusal" in outcome) throw new Error("the benchmark action did nothing");
  state = { ...state, data: applyChanges(state.data, outcome.changes) };
  return outcome.changes.length;
}

/** Enough for the engine to optimise the action path before anything is timed. */
const WARM_UP_ROUNDS = 20;

/** Median times per operation over `runs` samples after the warm-up samples. */
function medians(tasks: readonly RoundTask[]): Timing[] {
  return medianTimings(interleavedRounds(tasks, runs, { warmUp: WARM_UP_ROUNDS, batch }));
}

const liveTodos = (test: (todo: Todo) => boolean): Todo[] =>
  state.data.todos.filter((todo) => !isGone(todo) && !todo.parent_id && test(todo));
const plainTodos = liveTodos((todo) => (todo.repeat_type ?? "NONE") === "NONE");
// Each completion of a series todo moves it to its next occurrence and writes execution records,
// so the ticks go round all of them, a few days each, as a user ticks the day's repeating todos.
const seriesTodos = liveTodos(
  (todo) => (todo.repeat_type ?? "NONE") !== "NONE" && (todo.execution_model_version ?? 1) >= 2 && todo.due_date != null,
);
if (plainTodos.length < batch + 1 || seriesTodos.length === 0) throw new Error("the heavy document lacks the todos needed");
let nextSeries = 0;
const toggled = plainTodos[0];

/** Todos sent to the trash before each batch of restores, untimed, and restored one by one. */
const trashTodos = plainTodos.slice(1, batch + 1);
let nextRestore = 0;
const restoreBatch: RoundTask = {
  prepare: () => {
    for (const todo of trashTodos) perform((ctx) => deleteTodo(ctx, { id: todo.id }));
    nextRestore = 0;
  },
  work: () => perform((ctx) => restoreDeletedItem(ctx, trashTodos[nextRestore++].id, "todo")),
};

const copyTodos: RoundTask = { work: () => state.data.todos.slice().length };
const copyTodosAndRecords: RoundTask = {
  work: () => state.data.todos.slice().length + state.data.todo_execution_records.slice().length,
};

// A plain tick finds its todo through the id index and copies one array. A series tick also
// looks up the occurrence's execution records, and a restore looks for the todo's sub-todos and
// records: each a pass over one collection (by owner, which no index keeps), so those two are
// expected above the copy.
const comparisons: [string, string, RoundTask, RoundTask][] = [
  ["toggleTodo (a plain todo)", "copy of todos", copyTodos, { work: () => perform((ctx) => toggleTodo(ctx, toggled.id)) }],
  [
    "toggleTodo (series todos, in turn)",
    "copy of todos + execution records",
    copyTodosAndRecords,
    { work: () => perform((ctx) => toggleTodo(ctx, seriesTodos[nextSeries++ % seriesTodos.length].id)) },
  ],
  ["restoreDeletedItem (a todo)", "copy of todos", copyTodos, restoreBatch],
];

console.log(
  `${recordCount(state.data)} records (${state.data.todos.length} todos, ` +
    `${state.data.todo_execution_records.length} execution records), scale ${scale}, ` +
    `median of ${runs} batches of ${batch}`,
);
const figure = (timing: Timing) => `${timing.cpuMs.toFixed(3).padStart(7)} ms cpu (${timing.wallMs.toFixed(3)} ms wall)`;
for (const [label, baselineLabel, baseline, action] of comparisons) {
  const [base, ours] = medians([baseline, action]);
  console.log(`${label.padEnd(46)}${figure(ours)}`);
  console.log(`  baseline: ${baselineLabel.padEnd(34)}${figure(base)}`);
  console.log(`  ratio ${(ours.cpuMs / base.cpuMs).toFixed(2)}x cpu (${(ours.wallMs / base.wallMs).toFixed(2)}x wall)`);
}
