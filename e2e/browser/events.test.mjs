// Normal lists against the real reference service: an event with a number, a rating and a
// multiple-choice property made in the editor, records logged through the form and by quick
// record, cards reordered by a long press, an event moved to another list, the timeline and the
// calendar of the detail pane; then a reload and a second client that sees all of it.
import assert from "node:assert/strict";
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
const EMAIL = "events@example.com";

describe("events in a normal list against the reference service", () => {
  let directory;
  let service;
  let browser;
  let context;
  let page;
  let token;

  const toast = (text) => page.getByRole("status").filter({ hasText: text });
  const listEntry = (name) => page.getByRole("region", { name: "普通清单" }).getByRole("button", { name: new RegExp(`^${name}`) });
  const card = (name) => page.locator(".event-card-slot", { has: page.locator(".week-event-card-name", { hasText: name }) });
  const cardOrder = () => page.locator(".event-card-slot .week-event-card-name").allInnerTexts();
  const download = () => callService(service.base, token, "api/sync/download");
  const shot = (name) => page.screenshot({ path: join(artifacts, name) });

  async function newNormalList(name) {
    await page.getByRole("button", { name: "新建普通清单" }).click();
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "新建清单" }) });
    await settled(editor);
    await editor.getByPlaceholder("如：好好工作").fill(name);
    await editor.getByRole("button", { name: "保存" }).click();
    await editor.waitFor({ state: "hidden" });
    await listEntry(name).waitFor();
  }

  /** Adds a property in the open event editor through the type picker and the property editor. */
  async function addProperty(editor, type, fill) {
    await editor.getByRole("button", { name: "添加属性" }).click();
    const picker = page.getByRole("dialog").filter({ hasText: "选择属性类型" });
    await settled(picker);
    await picker.getByRole("button", { name: new RegExp(type) }).click();
    const propertyEditor = page.getByRole("dialog").filter({ hasText: "添加属性" }).filter({ has: page.getByPlaceholder("输入名称") });
    await settled(propertyEditor);
    await fill(propertyEditor);
    await propertyEditor.getByRole("button", { name: "确认" }).click();
    await propertyEditor.waitFor({ state: "hidden" });
  }

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), "build the UI first: cd ui && npx vite build");
    mkdirSync(artifacts, { recursive: true });
    directory = mkdtempSync(join(tmpdir(), "velmora-events-"));
    service = await startReferenceService({ directory, uiDir: dist });
    browser = await launchChromium();
    context = await browser.newContext({ viewport: { width: 1280, height: 820 }, deviceScaleFactor: 1, locale: "zh-CN" });
    page = await context.newPage();
    page.setDefaultTimeout(10_000);
    page.on("pageerror", (error) => console.error("page error:", error.message));
  });

  after(async () => {
    await browser?.close();
    await service?.stop();
    if (directory) rmSync(directory, { recursive: true, force: true });
  });

  it("signs in and makes two normal lists", async () => {
    await signInByEmail(page, { base: service.base, email: EMAIL, directory });
    token = await page.evaluate(() => JSON.parse(localStorage.getItem("velmora.desktop.auth")).token);

    await page.getByRole("button", { name: "事项" }).click();
    await newNormalList("运动");
    await newNormalList("生活记录");
    await listEntry("生活记录").click();
    await page.getByText("这个清单还没有事件").waitFor();
    assert.match(await page.locator(".event-content-head").innerText(), /普通清单 · 0 个事件 · 本周 0 次记录/);
    await shot("events-empty-1280.png");
  });

  it("creates an event with a number, a rating and a multiple-choice property", async () => {
    await page.getByRole("button", { name: "添加" }).click();
    await page.getByRole("menuitem", { name: "新建事件" }).click();
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "新建事件" }) });
    await settled(editor);
    await editor.getByPlaceholder("如：跑步、早餐、记账").fill("午餐");
    await editor.getByPlaceholder("用逗号分隔").fill("饮食, 健康");
    await addProperty(editor, "数字", async (dialog) => {
      await dialog.getByPlaceholder("输入名称").fill("花费");
      await dialog.getByPlaceholder("如：分钟、次").fill("元");
    });
    await addProperty(editor, "评分", async (dialog) => {
      await dialog.getByPlaceholder("输入名称").fill("满意度");
    });
    await addProperty(editor, "多选", async (dialog) => {
      await dialog.getByPlaceholder("输入名称").fill("菜品");
      for (const name of ["米饭", "面条", "饺子"]) {
        await dialog.getByRole("button", { name: "添加选项" }).click();
        const option = page.getByRole("dialog").filter({ has: page.getByPlaceholder("选项名称") });
        await settled(option);
        await option.getByPlaceholder("选项名称").fill(name);
        await option.getByPlaceholder("选项名称").press("Enter");
        await option.waitFor({ state: "hidden" });
      }
    });
    assert.deepEqual(await editor.locator(".property-row-summary").allInnerTexts(), ["数字 (元)", "评分", "多选"]);
    // Moving the rating up puts it first once saved.
    await editor.locator(".property-row").nth(1).getByRole("button", { name: "上移" }).click();
    await shot("events-editor-1280.png");
    await editor.getByRole("button", { name: "保存" }).click();
    await toast("事件已创建").waitFor();
    await card("午餐").waitFor();

    const stored = (await download()).focus_items.find((event) => event.name === "午餐");
    const properties = JSON.parse(stored.dynamic_properties);
    assert.deepEqual(
      properties.map((property) => [property.name, property.type, property.sortOrder]),
      [["满意度", "RATING", 0], ["花费", "NUMBER", 1], ["菜品", "MULTIPLE_CHOICE", 2]],
    );
    assert.deepEqual(properties[2].options.map((option) => option.label), ["米饭", "面条", "饺子"]);
    assert.equal(new Set(properties[2].options.map((option) => option.color)).size, 3, "each option gets its own colour");
  });

  it("logs a record through the form and one by quick record", async () => {
    await card("午餐").getByRole("button", { name: "新建记录：午餐" }).click();
    const form = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "新建事件记录" }) });
    await settled(form);
    await form.locator(".record-field").filter({ hasText: "花费" }).locator("input").fill("35");
    await form.locator(".record-field").filter({ hasText: "满意度" }).locator(".ant-rate-star").nth(3).click();
    await form.getByRole("button", { name: "米饭" }).click();
    await form.getByRole("button", { name: "饺子" }).click();
    await form.getByLabel("菜品其他").fill("汤");
    await shot("events-record-form-1280.png");
    await form.getByRole("button", { name: "保存记录" }).click();
    await toast("事件记录已保存").waitFor();

    await page.getByRole("button", { name: "添加" }).click();
    await page.getByRole("menuitem", { name: "新建事件" }).click();
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "新建事件" }) });
    await settled(editor);
    await editor.getByPlaceholder("如：跑步、早餐、记账").fill("喝咖啡");
    await editor.getByRole("switch", { name: "启用快速记录" }).click();
    await editor.getByRole("button", { name: "保存" }).click();
    await toast("事件已创建").waitFor();
    await card("喝咖啡").getByRole("button", { name: "快速记录：喝咖啡" }).click();
    await toast("快速记录成功").waitFor();

    const data = await download();
    const idOf = (name) => data.focus_items.find((event) => event.name === name).id;
    const lunch = data.event_records.filter((record) => record.event_id === idOf("午餐"));
    assert.equal(lunch.length, 1);
    const values = JSON.parse(lunch[0].property_values);
    const properties = JSON.parse(data.focus_items.find((event) => event.name === "午餐").dynamic_properties);
    const byName = Object.fromEntries(properties.map((property) => [property.name, property]));
    const dishes = byName["菜品"].options;
    assert.deepEqual(values, {
      [byName["满意度"].id]: "4",
      [byName["花费"].id]: "35",
      [byName["菜品"].id]: `${dishes[0].id},${dishes[2].id},汤`,
    });
    assert.equal(lunch[0].end_timestamp - lunch[0].start_timestamp, 45 * 60_000);
    const coffee = data.event_records.filter((record) => record.event_id === idOf("喝咖啡"));
    assert.equal(coffee.length, 1);
    assert.equal(coffee[0].end_timestamp, null);
    assert.match(await card("午餐").locator(".week-event-card-last").innerText(), /^今天 \d\d:\d\d$/);
    assert.match(await page.locator(".event-content-head").innerText(), /2 个事件 · 本周 2 次记录/);
  });

  it("reorders cards by a long press and moves an event to another list", async () => {
    await page.getByRole("button", { name: "添加" }).click();
    await page.getByRole("menuitem", { name: "新建事件" }).click();
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "新建事件" }) });
    await settled(editor);
    await editor.getByPlaceholder("如：跑步、早餐、记账").fill("晨跑");
    await editor.getByRole("button", { name: "保存" }).click();
    await toast("事件已创建").waitFor();
    await card("晨跑").waitFor();
    assert.deepEqual(await cardOrder(), ["午餐", "喝咖啡", "晨跑"]);

    // A press held past the long-press time picks the card up; over the first card it lands first.
    const from = await card("晨跑").locator(".week-event-card-name").boundingBox();
    const to = await card("午餐").locator(".week-event-card-name").boundingBox();
    await page.mouse.move(from.x + 10, from.y + 5);
    await page.mouse.down();
    await page.waitForTimeout(450);
    await page.mouse.move(to.x + 10, to.y + 5, { steps: 8 });
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector(".event-card-slot .week-event-card-name")?.textContent === "晨跑");
    assert.deepEqual(await cardOrder(), ["晨跑", "午餐", "喝咖啡"]);
    assert.equal(await page.locator(".event-detail").count(), 0, "the drop is not a click that opens the card");
    await page.waitForFunction(() => true);
    const ordered = async () => {
      const data = await download();
      return data.focus_items
        .filter((event) => event.status === "normal" && event.name !== "晨跑")
        .sort((a, b) => a.sort_order - b.sort_order)
        .map((event) => event.name);
    };
    assert.deepEqual(await ordered(), ["午餐", "喝咖啡"]);

    await card("晨跑").click({ button: "right" });
    await page.getByRole("menuitem", { name: "移动到" }).hover();
    await page.getByRole("menuitem", { name: "运动" }).click();
    await toast("事件已更新").waitFor();
    await card("晨跑").waitFor({ state: "detached" });
    const lists = (await callService(service.base, token, "api/task/sync-download")).task_lists;
    const sport = lists.find((list) => list.name === "运动").id;
    assert.equal((await download()).focus_items.find((event) => event.name === "晨跑").task_list_id, sport);
    assert.match(await listEntry("运动").innerText(), /运动\s*1$/);
  });

  it("shows the record in the timeline and the calendar of the detail pane", async () => {
    await card("午餐").click();
    const pane = page.locator(".event-detail");
    await pane.getByText("1 次记录").waitFor();
    await pane.getByText("1 条记录").waitFor();
    await pane.getByRole("button", { name: "时间线显示设置" }).click();
    const settings = page.getByRole("dialog").filter({ hasText: "显示模式" });
    await settled(settings);
    await settings.getByText("详细").click();
    await settings.getByRole("button", { name: "确认" }).click();
    await pane.getByText("菜品: 米饭、饺子、汤").waitFor();
    await pane.getByText("满意度: ★★★★☆").waitFor();
    await pane.getByText("花费: 35 元").waitFor();
    await shot("events-detail-1280.png");

    await pane.getByRole("tab", { name: "日历" }).click();
    await pane.locator(".event-calendar-day-count").filter({ hasText: "1 条记录" }).waitFor();
    await pane.locator(".month-calendar-day.is-today .month-calendar-dot").waitFor();
    await shot("events-calendar-1280.png");
  });

  it("keeps everything after a reload and shows it to a second client", async () => {
    await page.reload();
    await listEntry("生活记录").click();
    await card("午餐").waitFor();
    assert.deepEqual(await cardOrder(), ["午餐", "喝咖啡"]);
    assert.match(await page.locator(".event-content-head").innerText(), /2 个事件 · 本周 2 次记录/);

    const auth = await page.evaluate(() => localStorage.getItem("velmora.desktop.auth"));
    const second = await browser.newContext({ viewport: { width: 1080, height: 720 }, locale: "zh-CN" });
    await second.addInitScript((stored) => localStorage.setItem("velmora.desktop.auth", stored), auth);
    const other = await second.newPage();
    other.setDefaultTimeout(10_000);
    await other.goto(`${service.base}#/app/tasks`);
    await other.getByRole("region", { name: "普通清单" }).getByRole("button", { name: /^生活记录/ }).click();
    await other.locator(".week-event-card-name", { hasText: "午餐" }).waitFor();
    assert.deepEqual(await other.locator(".event-card-slot .week-event-card-name").allInnerTexts(), ["午餐", "喝咖啡"]);
    await other.locator(".event-card-slot", { hasText: "午餐" }).click();
    await other.locator(".event-detail").getByText("1 次记录").waitFor();
    await other.screenshot({ path: join(artifacts, "events-detail-1080.png") });
    await other.getByRole("region", { name: "普通清单" }).getByRole("button", { name: /^运动/ }).click();
    await other.locator(".week-event-card-name", { hasText: "晨跑" }).waitFor();
    await second.close();
  });
});
