import type { Plan, PlanCompletionRecord } from "../model/entities";
import { todayYmd, ymdEquals, ymdKey, type Ymd } from "../schedule/dates";
import { allowsDecimalCompletion, hasTargetAmount, readText, type GoalDates } from "./planFields";
import {
  buildMonthList,
  dailyExecutionFrom,
  monthCellsIn,
  positiveAmountDates,
  sumAmountsByDate,
  type DailyExecution,
  type MonthCell,
} from "./planMonth";
import {
  activePlanRecords,
  calculateDateRangeInfo,
  calculatePlanProgressFigures,
  type DateRangeInfo,
} from "./planProgress";
import { planScheduleOf } from "./planSchedule";
import { generateExecutionMethodDesc } from "./planTexts";

// Everything one plan detail view shows, derived in one go from the plan, its records and goal.

export const PLAN_DETAIL_TAB_TITLES: readonly { key: string; title: string }[] = [
  { key: "history", title: "执行历史" },
  { key: "method", title: "执行方式" },
  { key: "month", title: "执行月视图" },
  { key: "status", title: "执行情况" },
  { key: "focus", title: "专注数据" },
];

export interface PlanDetailUiState {
  isLoaded: true;
  today: Ymd;
  actualCompleted: number;
  plannedCompleted: number;
  totalTarget: number;
  progressPercent: number;
  unit: string;
  allowDecimalCompletion: boolean;
  dateRangeInfo: DateRangeInfo;
  progressDifference: number;
  progressComparisonDate: Ymd | null;
  executionMethodDesc: string[];
  dailyExecutionData: DailyExecution[];
  hasTargetAmount: boolean;
  hasProgressBaseline: boolean;
  monthList: Ymd[];
  currentMonthIndex: number;
  /** Day cells per month, keyed by the date key of the month's first day. */
  monthCalendarMap: Record<string, MonthCell[]>;
  recordDateSet: Set<string>;
}

/** `records` may be the whole collection: only the plan's own counting records are used. */
export function calculatePlanDetailUiState(
  plan: Plan,
  records: readonly PlanCompletionRecord[],
  goal?: GoalDates | null,
  today: Ymd = todayYmd(),
): PlanDetailUiState {
  const ownRecords = activePlanRecords(records, plan.id);
  const figures = calculatePlanProgressFigures(plan, ownRecords, goal, today);
  const sums = sumAmountsByDate(ownRecords);
  const recordDateSet = positiveAmountDates(sums);
  const monthList = buildMonthList(plan, today, goal);
  const schedule = planScheduleOf(plan, today);
  const monthCalendarMap: Record<string, MonthCell[]> = {};
  for (const month of monthList) {
    monthCalendarMap[ymdKey(month)] = monthCellsIn(schedule, month, today, recordDateSet);
  }
  const currentMonthIndex = monthList.findIndex((month) =>
    ymdEquals(month, { y: today.y, m: today.m, d: 1 }),
  );
  return {
    isLoaded: true,
    today,
    actualCompleted: figures.actualCompleted,
    plannedCompleted: figures.plannedCompleted,
    totalTarget: figures.totalTarget,
    progressPercent: figures.progressPercent,
    unit: readText(plan.unit),
    allowDecimalCompletion: allowsDecimalCompletion(plan),
    dateRangeInfo: calculateDateRangeInfo(plan, today),
    progressDifference: figures.progressDifference,
    progressComparisonDate: figures.progressComparisonDate,
    executionMethodDesc: generateExecutionMethodDesc(plan),
    dailyExecutionData: dailyExecutionFrom(plan, sums, today),
    hasTargetAmount: hasTargetAmount(plan),
    hasProgressBaseline: figures.hasProgressBaseline,
    monthList,
    currentMonthIndex: Math.max(0, currentMonthIndex),
    monthCalendarMap,
    recordDateSet,
  };
}
