// The list mode of a todo list with 2,000 todos in Debian's Chromium, against the reference
// service: the time from choosing the list until its rows are on screen, and from ticking one
// todo until it has left its section, each against a baseline measured in the same page: the
// same number of plain rows (a check box and a name each) built and laid out by hand.
//
//   cd ui && npx vite build && node ../bench/ui/todoListRender.mjs [--todos 2000] [--runs 5]
//
// The server binary is $VELMORA_SERVER_BINARY, else build/velmora-server.
import { randomUUID } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { callService, readSignInCode, startReferenceService } from "../../e2e/referenceService.mjs";
import { launchChromium } from "../../e2e/browser/chromium.mjs";

const option = (name, fallback) => {
  const index = process.argv.indexOf(name);
  return index >= 0 ? Number(process.argv[index + 1]) : fallback;
};
const TODOS = option("--todos", 2000);
const RUNS = Math.max(1, option("--runs", 5));
const root = resolve(import.meta.dirname, "../..");
const EMAIL = "bench@example.com";

const directory = mkdtempSync(join(tmpdir(), "velmora-bench-todos-"));
const service = await startReferenceService({ directory, uiDir: join(root, "ui/dist") });
const browser = await launchChromium();
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: "zh-CN" })).newPage();
  page.setDefaultTimeout(30_000);
  await page.goto(service.base);
  await page.getByRole("button", { name: "邮箱" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByPlaceholder("请输入邮箱地址").fill(EMAIL);
  await dialog.getByRole("button", { name: "获取验证码" }).click();
  await page.getByRole("button", { name: "继续" }).click();
  await dialog.getByPlaceholder("请输入验证码").fill(await readSignInCode(directory, EMAIL));
  await dialog.getByRole("button", { name: "登录", exact: true }).click();
  await page.waitForURL(/#\/app\/today$/);
  const token = await page.evaluate(() => JSON.parse(localStorage.getItem("velmora.desktop.auth")).token);

  const stamp = { status: "active", created_at: Date.now(), updated_at: Date.now() };
  const lists = ["大清单", "小清单"].map((name, index) => ({ id: randomUUID(), name, type: "TODO", sort_order: index, ...stamp }));
  const groups = Array.from({ length: 5 }, (_, index) => ({ id: randomUUID(), task_list_id: lists[0].id, name: `分组 ${index + 1}`, sort_order: index, ...stamp }));
  const todos = Array.from({ length: TODOS }, (_, index) => ({
    id: randomUUID(),
    task_list_id: lists[0].id,
    group_id: index % 3 === 0 ? null : groups[index % groups.length].id,
    name: `待办 ${index + 1}`,
    sort_order: index,
    is_completed: false,
    repeat_type: "NONE",
    ...stamp,
  }));
  await callService(service.base, token, "api/sync/upload", { focus_items: [], focus_sessions: [], focus_point_records: [], task_lists: lists, todo_groups: groups, todos });
  await page.getByTitle("同步数据").click();
  await page.getByRole("status").filter({ hasText: "数据已同步" }).waitFor();
  await page.getByRole("button", { name: "事项" }).click();

  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const open = [];
  const toggle = [];
  const plain = [];
  for (let run = 0; run < RUNS; run += 1) {
    await page.getByRole("button", { name: /^小清单/ }).click();
    await page.getByText("还没有待办，先从上方输入一个任务。").waitFor();
    open.push(
      await page.evaluate(async () => {
        const began = performance.now();
        [...document.querySelectorAll("button")].find((button) => button.textContent?.startsWith("大清单"))?.click();
        while (!document.querySelector(".todo-row")) await new Promise((done) => requestAnimationFrame(done));
        await new Promise((done) => requestAnimationFrame(done));
        return performance.now() - began;
      }),
    );
    toggle.push(
      await page.evaluate(async () => {
        const row = document.querySelector(".todo-row");
        const id = row.getAttribute("data-todo-id");
        const began = performance.now();
        row.querySelector("[role=checkbox]").click();
        while (document.querySelector(`.todo-row[data-todo-id="${id}"]:not(.is-completed)`)) await new Promise((done) => requestAnimationFrame(done));
        // The 720 ms the row shows ticked is the design, not work: leave it out.
        return performance.now() - began - 720;
      }),
    );
    plain.push(
      await page.evaluate((count) => {
        const began = performance.now();
        const host = document.createElement("div");
        for (let index = 0; index < count; index += 1) {
          const row = document.createElement("div");
          const box = document.createElement("input");
          box.type = "checkbox";
          row.append(box, `待办 ${index + 1}`);
          host.append(row);
        }
        document.body.append(host);
        void host.offsetHeight;
        const spent = performance.now() - began;
        host.remove();
        return spent;
      }, TODOS),
    );
  }
  const openMs = median(open);
  const toggleMs = median(toggle);
  const plainMs = median(plain);
  console.log(`todos ${TODOS}, runs ${RUNS} (medians)`);
  console.log(`plain rows built and laid out: ${plainMs.toFixed(1)} ms`);
  console.log(`list mode opened:              ${openMs.toFixed(1)} ms  ratio ${(openMs / plainMs).toFixed(2)}`);
  console.log(`one todo ticked until it left:  ${toggleMs.toFixed(1)} ms  ratio ${(toggleMs / plainMs).toFixed(2)}`);
} finally {
  await browser.close();
  await service.stop();
  rmSync(directory, { recursive: true, force: true });
}
