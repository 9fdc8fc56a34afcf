// Plan progress on the heavy-user document (50 plans, 20,000 check-ins), against a baseline
// measured in the same run: one linear pass that sums the check-ins per plan, the least any
// progress figure needs.
//
//   cd ui && npx tsx ../bench/ui/planProgress.ts [--scale 1] [--runs 40]

import type { Goal, Plan, PlanCompletionRecord } from "../../ui/model/entities";
import { isGone } from "../../ui/model/status";
import { fromTime, type Ymd } from "../../ui/schedule/dates";
import { calculatePlanDetailUiState } from "../../ui/plans/planDetail";
import { calculatePlanProgressFigures, groupActivePlanRecords } from "../../ui/plans/planProgress";
import { countArgument, interleavedRounds, medianTimings, numberArgument, type Timing } from "./harness";
import { HEAVY_DOCUMENT_END, generateHeavyDocument } from "./heavyDocument";

const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 40);

/** Median times over `runs` rounds after one warm-up round. */
function medians(tasks: readonly (() => number)[]): Timing[] {
  return medianTimings(interleavedRounds(tasks.map((work) => ({ work })), runs));
}

const document = generateHeavyDocument({ scale });
const today: Ymd = fromTime(HEAVY_DOCUMENT_END);
const plans = document.plans;
const records = document.plan_completion_records;

// A plan's goal is the goal of the list its group belongs to.
const goalByList = new Map<string, Goal>();
for (const goal of document.goals) if (goal.task_list_id) goalByList.set(goal.task_list_id, goal);
const listByGroup = new Map(document.plan_groups.map((group) => [group.id, group.task_list_id]));
const goalOf = (plan: Plan): Goal | undefined =>
  goalByList.get(listByGroup.get(plan.plan_group_id ?? "") ?? "");

function baseline(): number {
  const sums = new Map<string, number>();
  for (const record of records) {
    if (isGone(record) || typeof record.plan_id !== "string") continue;
    sums.set(record.plan_id, (sums.get(record.plan_id) ?? 0) + (record.completed_amount ?? 0));
  }
  return sums.size;
}

function progressFigures(): number {
  const byPlan = groupActivePlanRecords(records);
  let checksum = 0;
  for (const plan of plans) {
    const own = byPlan.get(plan.id) ?? [];
    const figures = calculatePlanProgressFigures(plan, own, goalOf(plan), today);
    checksum += figures.progressDifference + figures.totalTarget;
  }
  return checksum;
}

function detailStates(): number {
  const byPlan = groupActivePlanRecords(records);
  let cells = 0;
  for (const plan of plans) {
    const own: PlanCompletionRecord[] = byPlan.get(plan.id) ?? [];
    const state = calculatePlanDetailUiState(plan, own, goalOf(plan), today);
    for (const month of Object.values(state.monthCalendarMap)) cells += month.length;
  }
  return cells;
}

console.log(
  `${plans.length} plans, ${records.length} completion records (scale ${scale}, median of ${runs})`,
);
const figure = (timing: Timing) =>
  `${timing.cpuMs.toFixed(3).padStart(8)} ms cpu (${timing.wallMs.toFixed(3)} ms wall)`;
// Each comparison runs in its own phase: the detail states allocate enough to put garbage
// collection into whatever is timed next.
for (const [label, work] of [
  ["progress figures of every plan", progressFigures],
  ["full detail state of every plan", detailStates],
] as const) {
  const [base, ours] = medians([baseline, work]);
  console.log(`${label.padEnd(34)}${figure(ours)}`);
  console.log(`  baseline: one pass over the records${figure(base)}`);
  const ratio = (ours.cpuMs / base.cpuMs).toFixed(2);
  console.log(`  ratio ${ratio}x cpu (${(ours.wallMs / base.wallMs).toFixed(2)}x wall)`);
}
