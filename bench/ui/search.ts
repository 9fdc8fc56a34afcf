// Global search on the heavy-user document: building the index once, then 100 queries against
// it, each compared with a baseline measured in the same run, one linear pass over the indexed
// items that only tests whether each item's keywords contain the query (the least any search
// over every item has to do).
//
//   cd ui && npx tsx ../bench/ui/search.ts [--scale 1] [--runs 5]

import { createSearchIndex, searchIndex, type SearchItem } from "../../ui/search/search";
import { normalizeSearchText } from "../../ui/search/searchText";
import { bestOf, countArgument, numberArgument } from "./harness";
import { generateHeavyDocument, recordCount } from "./heavyDocument";

const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 5);

// Names, words, dates, amounts and misses: common and rare hits, short and long texts.
const QUERY_SEEDS = [
  "跑步", "读书", "喝咖啡", "冥想", "整理", "周报", "会议材料", "目标", "计划", "倒数日",
  "专注", "事件记录", "喝水", "体重", "2024-03", "2021-07-15", "250ml", "68", "focused",
  "今天状态不错", "completed", "生活清单3", "待办清单", "春节", "选项2", "没有这个词", "xyz",
  "  RUN ", "跑", "记",
];
const QUERIES = Array.from({ length: 100 }, (_, index) => QUERY_SEEDS[index % QUERY_SEEDS.length]);

function linearPass(items: readonly SearchItem[], queries: readonly string[]): number {
  let matches = 0;
  for (const query of queries) {
    const needle = normalizeSearchText(query);
    for (const item of items) if (item.keywords.includes(needle)) matches += 1;
  }
  return matches;
}

function allQueries(items: readonly SearchItem[], queries: readonly string[]): number {
  let shown = 0;
  for (const query of queries) shown += searchIndex(items, query).length;
  return shown;
}

const document = generateHeavyDocument({ scale });
let index: SearchItem[] = [];
const buildMs = bestOf(runs, () => {
  index = createSearchIndex(document);
}).wallMs;
const queryMs = bestOf(runs, () => allQueries(index, QUERIES)).wallMs / QUERIES.length;
const passMs = bestOf(runs, () => linearPass(index, QUERIES)).wallMs / QUERIES.length;

console.log(`document: ${recordCount(document)} records (scale ${scale}), ${index.length} searchable items`);
console.log(`index build: ${buildMs.toFixed(1)} ms (once per document version)`);
console.log(`query: ${queryMs.toFixed(3)} ms each over ${QUERIES.length} queries`);
console.log(`baseline, one linear pass: ${passMs.toFixed(3)} ms per query`);
console.log(`ratio query / linear pass: ${(queryMs / passMs).toFixed(2)}x (target <= 3x)`);
