// The built UI in Debian's Chromium against the real reference service, which serves it: e-mail
// sign-in with the code from the development mailbox, two lists made with the editor, global
// search, and a change made while the service is down that the sync button delivers later.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { callService, readSignInCode, serviceTaskLists, startReferenceService } from "../referenceService.mjs";
import { launchChromium, settled } from "./chromium.mjs";

const root = resolve(import.meta.dirname, "../..");
const dist = join(root, "ui/dist");
const artifacts = join(root, "artifacts");
const EMAIL = "lan@example.com";

describe("the UI against the reference service", () => {
  let directory;
  let service;
  let browser;
  let page;
  let token;

  const listEntry = (section, name) =>
    page.getByRole("region", { name: section }).getByRole("button", { name: new RegExp(`^${name}`) });
  // The browser keeps unsent changes in its storage under the user's own key.
  const outbox = () =>
    page.evaluate(() => {
      const key = Object.keys(localStorage).find((name) => name.startsWith("vel-mora:sync-outbox:"));
      return key ? JSON.parse(localStorage.getItem(key)) : [];
    });
  const toast = (text) => page.getByRole("status").filter({ hasText: text });

  /** Fills the open list editor and saves it; the icon is found in the picker by a search. */
  async function saveListInEditor({ name, placeholder, iconSearch, iconTitle, iconSource = "图标", shot }) {
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: /清单$/ }) });
    await settled(editor);
    await editor.getByRole("button", { name: "选择图标" }).click();
    const picker = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "选择图标" }) });
    await settled(picker);
    await picker.getByRole("tab", { name: iconSource, exact: true }).click();
    await picker.getByPlaceholder("搜索：学习 / 电影 / 日历 / 😊").fill(iconSearch);
    await picker.getByTitle(iconTitle).click();
    await picker.waitFor({ state: "hidden" });
    await editor.getByPlaceholder(placeholder).fill(name);
    if (shot) await page.screenshot({ path: join(artifacts, shot) });
    await editor.getByRole("button", { name: "保存" }).click();
    await editor.waitFor({ state: "hidden" });
  }

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), "build the UI first: cd ui && npm run build");
    mkdirSync(artifacts, { recursive: true });
    directory = mkdtempSync(join(tmpdir(), "velmora-browser-"));
    service = await startReferenceService({ directory, uiDir: dist });
    browser = await launchChromium();
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, deviceScaleFactor: 2, locale: "zh-CN" });
    page = await context.newPage();
    page.setDefaultTimeout(10_000);
    page.on("pageerror", (error) => console.error("page error:", error.message));
  });

  after(async () => {
    await browser?.close();
    await service?.stop();
    if (directory) rmSync(directory, { recursive: true, force: true });
  });

  it("signs in with the code from the development mailbox and lands on the Today page", async () => {
    await page.goto(service.base);
    await page.waitForURL(/#\/login$/);
    await page.getByRole("button", { name: "邮箱" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByPlaceholder("请输入邮箱地址").fill(EMAIL);
    // A new address creates an account, so the page asks, in its own dialog and never in a
    // browser box, before the service sends a code.
    const browserBoxes = [];
    page.on("dialog", (box) => {
      browserBoxes.push(`${box.type()}: ${box.message()}`);
      void box.dismiss();
    });
    await dialog.getByRole("button", { name: "获取验证码" }).click();
    const question = page.getByRole("dialog").filter({ hasText: "确认使用新邮箱登录？继续后会发送验证码。" });
    await settled(question);
    await question.getByRole("button", { name: "继续" }).click();
    assert.deepEqual(browserBoxes, []);
    await toast("验证码已发送").waitFor();
    await dialog.getByRole("button", { name: /^\d+s$/ }).waitFor();
    await dialog.getByPlaceholder("请输入验证码").fill(await readSignInCode(directory, EMAIL));
    await dialog.getByRole("button", { name: "登录", exact: true }).click();
    await page.waitForURL(/#\/app\/today$/);
    await page.getByRole("heading", { name: "今天" }).waitFor();
    // The service names a new account after its address.
    await page.getByTitle("账号菜单").getByText("lan", { exact: true }).waitFor();
    token = await page.evaluate(() => JSON.parse(localStorage.getItem("velmora.desktop.auth")).token);
    assert.equal(typeof token, "string");
  });

  it("creates a todo list and a normal list with the editor, each with an icon from the picker", async () => {
    await page.getByRole("button", { name: "事项" }).click();
    await page.waitForURL(/#\/app\/tasks$/);
    await page.getByText("还没有可用清单").waitFor();

    await page.getByRole("button", { name: "新建待办清单" }).click();
    await saveListInEditor({
      name: "周末计划",
      placeholder: "如：生活待办",
      iconSearch: "日历",
      iconTitle: "月历 · mdi:calendar-month-outline",
      shot: "service-list-editor.png",
    });
    await toast("待办清单已创建").waitFor();
    await listEntry("待办清单", "周末计划").waitFor();

    await page.getByRole("button", { name: "新建普通清单" }).click();
    await saveListInEditor({
      name: "读书会",
      placeholder: "如：好好工作",
      iconSource: "Emoji",
      iconSearch: "books",
      iconTitle: "书籍 · emoji:📚",
    });
    await toast("普通清单已创建").waitFor();
    await listEntry("普通清单", "读书会").waitFor();

    const lists = await serviceTaskLists(service.base, token);
    const stored = Object.fromEntries(lists.map((list) => [list.name, { type: list.type, icon: list.icon }]));
    assert.deepEqual(stored, {
      周末计划: { type: "TODO", icon: "mdi:calendar-month-outline" },
      读书会: { type: "NORMAL", icon: "emoji:📚" },
    });
  });

  // Lists themselves are not among the searchable kinds; what a list holds is, and each result
  // names its list. The UI has no todo or countdown screens yet, so another client (the test,
  // through the API) adds one of each and the sync button brings them in.
  it("finds what the new lists hold with Ctrl+K and opens the list of a result", async () => {
    const lists = await serviceTaskLists(service.base, token);
    const idOf = (name) => lists.find((list) => list.name === name).id;
    const stamp = { status: "active", created_at: Date.now(), updated_at: Date.now() };
    const todo = { id: randomUUID(), task_list_id: idOf("周末计划"), name: "洗车", sort_order: 0, ...stamp };
    const targetAt = Date.now() + 7 * 86_400_000;
    const countdown = { id: randomUUID(), task_list_id: idOf("读书会"), title: "读书分享会", target_at: targetAt, ...stamp };
    const empty = { focus_items: [], focus_sessions: [], focus_point_records: [] };
    await callService(service.base, token, "api/sync/upload", { ...empty, todos: [todo] });
    await callService(service.base, token, "api/countdown/sync-upload", { countdowns: [countdown] });
    await page.getByTitle("同步数据").click();
    await toast("数据已同步").waitFor();
    // Each list now counts what was added to it.
    assert.match(await listEntry("待办清单", "周末计划").innerText(), /周末计划\s*1$/);
    assert.match(await listEntry("普通清单", "读书会").innerText(), /读书会\s*1$/);

    await page.getByRole("button", { name: "今天" }).click();
    await page.waitForURL(/#\/app\/today$/);
    await page.keyboard.press("Control+k");
    const box = page.getByRole("combobox", { name: "全局搜索" });
    assert.ok(await box.evaluate((element) => element === document.activeElement), "Ctrl+K focuses the search box");
    const panel = page.getByRole("dialog", { name: "全局搜索结果" });
    await panel.getByText("最近内容").waitFor();

    await box.fill("周末计划");
    await panel.getByText("搜索“周末计划”").waitFor();
    const todoResult = panel.getByRole("option").filter({ hasText: "洗车" });
    assert.match(await todoResult.innerText(), /周末计划[\s\S]*待办/);
    await box.fill("读书会");
    await panel.getByText("1 个结果").waitFor();
    const countdownResult = panel.getByRole("option").filter({ hasText: "读书分享会" });
    assert.match(await countdownResult.innerText(), /读书会[\s\S]*倒数日/);
    await page.screenshot({ path: join(artifacts, "search-panel.png") });

    await box.press("Enter");
    await panel.waitFor({ state: "hidden" });
    await page.waitForURL(/#\/app\/tasks$/);
    assert.equal(await listEntry("普通清单", "读书会").getAttribute("aria-current"), "true");
    await page.screenshot({ path: join(artifacts, "service-shell.png") });
  });

  it("keeps a rename made while the service is down and delivers it with the sync button", async () => {
    const port = service.port;
    await service.stop();

    await listEntry("待办清单", "周末计划").click({ button: "right" });
    await page.getByRole("menuitem", { name: "编辑" }).click();
    const editor = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "编辑清单" }) });
    await editor.getByPlaceholder("如：生活待办").fill("周末安排");
    await editor.getByRole("button", { name: "保存" }).click();
    await toast(/^已保存本地，稍后同步：网络请求失败/).waitFor();
    await listEntry("待办清单", "周末安排").waitFor();
    const queued = await outbox();
    const renamed = (item) => item.entity === "task_lists" && item.payload?.name === "周末安排";
    assert.ok(queued.some(renamed), "the rename waits in the outbox");

    service = await startReferenceService({ directory, port, uiDir: dist });
    assert.deepEqual(
      (await serviceTaskLists(service.base, token)).map((list) => list.name).sort(),
      ["周末计划", "读书会"],
      "the service has not seen the rename before the sync",
    );
    await page.getByTitle("同步数据").click();
    await toast("数据已同步").waitFor();
    assert.deepEqual((await serviceTaskLists(service.base, token)).map((list) => list.name).sort(), ["周末安排", "读书会"]);
    assert.deepEqual(await outbox(), [], "the delivered change left the outbox");
    // The sync's download does not bring the old name back.
    await listEntry("待办清单", "周末安排").waitFor();
    assert.equal(await page.getByText("周末计划").count(), 0);
  });
});
