// The todo views in Debian's Chromium against the reference service: a todo list made with the
// editor, todos added in each view mode, a weekly repeat with a reminder set in the schedule
// popover and completed (the next occurrence takes its place), a todo dragged into another
// group, sub-todos added and reordered, and all of it again after a reload and on a second
// client after its sync.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { callService, startReferenceService } from "../referenceService.mjs";
import { launchChromium, settled } from "./chromium.mjs";
import { signInByEmail } from "./signIn.mjs";

const root = resolve(import.meta.dirname, "../..");
const dist = join(root, "ui/dist");
const artifacts = join(root, "artifacts");
const EMAIL = "todo@example.com";
const LIST = "工作安排";

describe("the todo views against the reference service", () => {
  let directory;
  let service;
  let browser;
  let page;
  let token;
  let listId;
  const groupIds = { 本周: randomUUID(), 下周: randomUUID() };

  const toast = (text) => page.getByRole("status").filter({ hasText: text });
  const shot = (name) => page.screenshot({ path: join(artifacts, name) });
  const todoRow = (name) => page.locator(".todo-row").filter({ has: page.locator(".todo-row-name", { hasText: new RegExp(`^${name}$`) }) });
  const serviceTodos = async () => (await callService(service.base, token, "api/todo/sync-download")).todos ?? [];
  const liveByName = async (name) => (await serviceTodos()).filter((todo) => todo.name === name && todo.status !== "deleted");
  /** Picks a view in the header's "更多" menu, once the menu has finished opening. */
  const switchMode = async (label) => {
    await page.getByRole("button", { name: "更多", exact: true }).first().click();
    const menu = page.locator(".todo-view-menu");
    await menu.waitFor();
    await settled(menu);
    await menu.getByRole("button", { name: label }).click();
    await page.getByRole("group", { name: "待办视图" }).getByRole("button", { name: label, pressed: true }).waitFor();
  };

  const signIn = (target, directoryOfCodes) =>
    signInByEmail(target, { base: service.base, email: EMAIL, directory: directoryOfCodes });

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), "build the UI first: cd ui && npx vite build");
    mkdirSync(artifacts, { recursive: true });
    directory = mkdtempSync(join(tmpdir(), "velmora-todos-"));
    service = await startReferenceService({ directory, uiDir: dist });
    browser = await launchChromium();
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, deviceScaleFactor: 1, locale: "zh-CN" });
    page = await context.newPage();
    page.setDefaultTimeout(10_000);
    page.on("pageerror", (error) => console.error("page error:", error.message));
  });

  after(async () => {
    await browser?.close();
    await service?.stop();
    if (directory) rmSync(directory, { recursive: true, force: true });
  });

  it("opens a new todo list on its empty list mode", async () => {
    await signIn(page, directory);
    token = await page.evaluate(() => JSON.parse(localStorage.getItem("velmora.desktop.auth")).token);
    await page.getByRole("button", { name: "事项" }).click();
    await page.getByRole("button", { name: "新建待办清单" }).click();
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: /清单$/ }) });
    await settled(editor);
    await editor.getByPlaceholder("如：生活待办").fill(LIST);
    await editor.getByRole("button", { name: "保存" }).click();
    await editor.waitFor({ state: "hidden" });
    await page.getByText("还没有待办，先从上方输入一个任务。").waitFor();
    await shot("todo-list-empty.png");
    listId = (await callService(service.base, token, "api/task/sync-download")).task_lists.find((list) => list.name === LIST).id;
  });

  it("adds todos in the list mode and, once another client made groups, in the board", async () => {
    const quickAdd = page.getByPlaceholder(`添加任务至“${LIST}”，回车即可创建`);
    for (const name of ["写周报", "整理会议纪要", "预约体检"]) {
      await quickAdd.fill(name);
      await quickAdd.press("Enter");
      await todoRow(name).waitFor();
    }
    assert.equal(await quickAdd.inputValue(), "");

    const stamp = { status: "active", created_at: Date.now(), updated_at: Date.now() };
    const groups = Object.entries(groupIds).map(([name, id], index) => ({ id, task_list_id: listId, name, sort_order: index, ...stamp }));
    await callService(service.base, token, "api/sync/upload", { focus_items: [], focus_sessions: [], focus_point_records: [], todo_groups: groups });
    await page.getByTitle("同步数据").click();
    await toast("数据已同步").waitFor();
    await page.getByRole("button", { name: "本周", exact: false }).first().waitFor();

    // A group's add button opens a draft row at its end.
    await page.locator(".todo-section-head").filter({ hasText: "本周" }).getByRole("button", { name: "添加待办" }).click();
    const draft = page.getByPlaceholder("无标题");
    await draft.fill("准备季度汇报");
    await draft.press("Enter");
    await todoRow("准备季度汇报").waitFor();
    assert.equal((await liveByName("准备季度汇报"))[0]?.group_id, groupIds.本周);

    await switchMode("看板视图");
    const column = page.getByRole("region", { name: "下周" });
    await column.getByRole("button", { name: "添加待办" }).click();
    const prompt = page.getByRole("dialog").filter({ hasText: "新建待办" });
    await prompt.getByRole("textbox").fill("联系供应商");
    await prompt.getByRole("button", { name: "确定" }).click();
    await column.getByText("联系供应商").waitFor();
    await prompt.waitFor({ state: "hidden" });
    assert.equal((await liveByName("联系供应商"))[0]?.group_id, groupIds.下周);
    await shot("todo-board.png");

    await switchMode("四象限视图");
    await page.getByRole("region", { name: "不重要不紧急" }).getByText("写周报").waitFor();
    // A quadrant's add button opens the new-todo dialog in that quadrant.
    const urgent = page.getByRole("region", { name: "重要且紧急" });
    await urgent.getByRole("button", { name: "添加到重要且紧急" }).click();
    const form = page.getByRole("dialog").filter({ hasText: "新建待办" });
    await settled(form);
    await form.getByPlaceholder("输入待办名称").fill("修复线上故障");
    await shot("todo-new-dialog.png");
    await form.getByRole("button", { name: "保存" }).click();
    await form.waitFor({ state: "hidden" });
    await urgent.getByText("修复线上故障").waitFor();
    assert.equal((await liveByName("修复线上故障"))[0]?.quadrant, "URGENT_IMPORTANT");
    await shot("todo-quadrant.png");
    await switchMode("列表视图");
  });

  it("sets a weekly repeat with a reminder in the schedule popover, and completing it brings the next week", async () => {
    await todoRow("写周报").locator(".todo-row-body").click();
    const pane = page.getByLabel("待办详情");
    await pane.getByRole("button", { name: "日期：无日期" }).click();
    const popover = page.getByRole("dialog", { name: "待办时间安排" });
    const today = await page.evaluate(() => {
      const now = new Date();
      return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
    });
    await popover.getByRole("gridcell", { name: today }).click();
    await popover.getByRole("button", { name: /^时间/ }).click();
    await popover.locator('input[type="time"]').first().fill("09:30");
    await popover.getByRole("button", { name: "完成" }).click();
    await popover.getByRole("button", { name: /^重复/ }).click();
    await popover.getByRole("option", { name: /每周/ }).click();
    await popover.getByRole("button", { name: /^提醒/ }).click();
    await popover.getByRole("checkbox", { name: "提前10分钟" }).check();
    await popover.getByRole("button", { name: "完成" }).click();
    await shot("todo-schedule-popover.png");
    await popover.getByRole("button", { name: "完成" }).click();
    await popover.waitFor({ state: "hidden" });
    await pane.getByRole("button", { name: "日期：今天 09:30" }).waitFor();
    await shot("todo-detail-pane.png");

    const [stored] = await liveByName("写周报");
    assert.equal(stored.repeat_type, "WEEKLY");
    assert.equal(stored.reminders, "TEN_MINUTES");
    assert.equal(stored.due_time, "09:30");
    const firstDue = stored.due_date;

    await todoRow("写周报").getByRole("checkbox").click();
    await toast("本期待办已完成").waitFor();
    let advanced;
    for (let attempt = 0; attempt < 50 && !advanced; attempt += 1) {
      advanced = (await liveByName("写周报")).find((todo) => !todo.is_completed && todo.due_date > firstDue);
      if (!advanced) await new Promise((done) => setTimeout(done, 100));
    }
    assert.ok(advanced, "the next occurrence is open on the service");
    const days = Math.round((advanced.due_date - firstDue) / 86_400_000);
    assert.equal(days, 7);
    await todoRow("写周报").waitFor();
  });

  it("moves a todo into another group by dragging and orders sub-todos by dragging", async () => {
    const handle = todoRow("预约体检").locator(".todo-row-handle");
    const target = todoRow("准备季度汇报");
    await todoRow("预约体检").hover();
    const from = await handle.boundingBox();
    const to = await target.boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 12; step += 1) {
      await page.mouse.move(from.x + from.width / 2, from.y + ((to.y + 8 - from.y) * step) / 12);
    }
    await page.mouse.up();
    let moved;
    for (let attempt = 0; attempt < 50 && moved?.group_id !== groupIds.本周; attempt += 1) {
      [moved] = await liveByName("预约体检");
      if (moved?.group_id !== groupIds.本周) await new Promise((done) => setTimeout(done, 100));
    }
    assert.equal(moved.group_id, groupIds.本周);
    const inWeek = (await serviceTodos()).filter((todo) => todo.group_id === groupIds.本周 && !todo.parent_id);
    assert.deepEqual(
      inWeek.sort((a, b) => a.sort_order - b.sort_order).map((todo) => todo.name),
      ["预约体检", "准备季度汇报"],
    );

    await todoRow("整理会议纪要").locator(".todo-row-body").click();
    const pane = page.getByLabel("待办详情");
    const add = pane.getByPlaceholder("添加子待办");
    for (const name of ["收集发言", "整理要点", "发送邮件"]) {
      await add.fill(name);
      await add.press("Enter");
      await pane.locator(".sub-todo-input").filter({ hasText: "" }).nth(0).waitFor();
    }
    await page.waitForFunction(() => document.querySelectorAll(".sub-todo-row:not(.is-new)").length === 3);
    const rows = pane.locator(".sub-todo-row:not(.is-new)");
    const last = await rows.nth(2).locator(".todo-row-handle").boundingBox();
    const first = await rows.nth(0).boundingBox();
    await rows.nth(2).hover();
    await page.mouse.move(last.x + last.width / 2, last.y + last.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 12; step += 1) {
      await page.mouse.move(last.x + last.width / 2, last.y + ((first.y + 4 - last.y) * step) / 12);
    }
    await page.mouse.up();
    const subOrder = async () =>
      (await serviceTodos())
        .filter((todo) => todo.parent_id && todo.status !== "deleted")
        .sort((a, b) => a.sort_order - b.sort_order)
        .map((todo) => todo.name);
    let order = [];
    for (let attempt = 0; attempt < 50 && order[0] !== "发送邮件"; attempt += 1) {
      order = await subOrder();
      if (order[0] !== "发送邮件") await new Promise((done) => setTimeout(done, 100));
    }
    assert.deepEqual(order, ["发送邮件", "收集发言", "整理要点"]);
    await todoRow("整理会议纪要").getByText("- 发送邮件 / 收集发言 / 整理要点").waitFor();
    await shot("todo-list-mode.png");
  });

  it("shows the same after a reload and on a second client after its sync", async () => {
    const expectList = async (target) => {
      const row = (name) => target.locator(".todo-row").filter({ has: target.locator(".todo-row-name", { hasText: new RegExp(`^${name}$`) }) });
      await row("整理会议纪要").getByText("- 发送邮件 / 收集发言 / 整理要点").waitFor();
      const week = await target.locator(".todo-row-name").allInnerTexts();
      assert.ok(week.indexOf("预约体检") < week.indexOf("准备季度汇报"), "the dragged todo leads its new group");
      await row("写周报").locator(".todo-marker.is-due").waitFor();
    };
    await page.reload();
    await page.getByRole("button", { name: LIST }).click();
    await expectList(page);

    const second = await (await browser.newContext({ viewport: { width: 1080, height: 720 }, locale: "zh-CN" })).newPage();
    second.setDefaultTimeout(10_000);
    await signIn(second, directory);
    await second.getByRole("button", { name: "事项" }).click();
    await second.getByRole("button", { name: LIST }).click();
    await expectList(second);
    await second.screenshot({ path: join(artifacts, "todo-list-1080.png") });
    await second.locator(".todo-row-name", { hasText: "整理会议纪要" }).click();
    await second.getByLabel("待办详情").getByText("发送邮件").first().waitFor().catch(() => {});
    await second.screenshot({ path: join(artifacts, "todo-detail-drawer-1080.png") });
  });
});
