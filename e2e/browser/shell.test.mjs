// The built UI in Debian's Chromium: the sign-in page, e-mail sign-in, the shell's navigation,
// the Tasks page with its three kinds of list, and creating a list with the editor and the icon
// picker. The service is answered in the page by a fake (fakeService.mjs). Screenshots go to
// artifacts/ for a person to look at.
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { launchChromium, settled } from "./chromium.mjs";
import { createFakeService } from "./fakeService.mjs";
import { serveDirectory } from "./staticServer.mjs";

const root = resolve(import.meta.dirname, "../..");
const dist = join(root, "ui/dist");
const artifacts = join(root, "artifacts");

const now = Date.now();
const day = 86_400_000;
const record = (fields) => ({ status: "active", created_at: now - 10 * day, updated_at: now - day, ...fields });

// One list of each kind, with content whose counts the sidebar shows.
const DOCUMENT = {
  task_lists: [
    record({ id: "list-work", name: "好好工作", type: "NORMAL", icon: "emoji:💼", sort_order: 0 }),
    record({ id: "list-home", name: "家务", type: "TODO", icon: "mdi:home-outline", sort_order: 1 }),
    record({ id: "list-goal", name: "2026 年度目标", type: "GOAL", icon: "", sort_order: 2 }),
    record({ id: "list-old", name: "旧清单", type: "TODO", status: "deleted", sort_order: 3 }),
  ],
  focus_items: [
    record({ id: "event-read", name: "阅读", task_list_id: "list-work", status: "normal", icon: "emoji:📚" }),
    record({ id: "event-run", name: "跑步", task_list_id: "list-work", status: "normal", icon: "mdi:run" }),
  ],
  task_items: [
    record({ id: "item-read", task_list_id: "list-work", type: "EVENT_ITEM", entity_id: "event-read", is_visible: true, sort_order: 0 }),
    record({ id: "item-run", task_list_id: "list-work", type: "EVENT_ITEM", entity_id: "event-run", is_visible: true, sort_order: 1 }),
  ],
  todos: [
    record({ id: "todo-1", task_list_id: "list-home", name: "洗衣服", sort_order: 0 }),
    record({ id: "todo-2", task_list_id: "list-home", name: "买菜", sort_order: 1 }),
    record({ id: "todo-2a", task_list_id: "list-home", parent_id: "todo-2", name: "鸡蛋", sort_order: 0 }),
    record({ id: "todo-3", task_list_id: "list-home", name: "已删除的待办", status: "deleted", sort_order: 2 }),
  ],
  plan_groups: [
    record({ id: "group-1", task_list_id: "list-goal", name: "健康", sort_order: 0 }),
    record({ id: "group-2", task_list_id: "list-goal", name: "成长", sort_order: 1 }),
  ],
  countdowns: [record({ id: "countdown-1", task_list_id: "list-work", title: "发布会", target_at: now + 20 * day })],
};

describe("the UI in a browser", () => {
  let server;
  let browser;
  let context;
  let page;
  let service;

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), "build the UI first: cd ui && npm run build");
    mkdirSync(artifacts, { recursive: true });
    server = await serveDirectory(dist);
    browser = await launchChromium();
    context = await browser.newContext({ viewport: { width: 980, height: 680 }, deviceScaleFactor: 2, locale: "zh-CN" });
    page = await context.newPage();
    page.setDefaultTimeout(10_000);
    page.on("pageerror", (error) => console.error("page error:", error.message));
    service = createFakeService({ user: { id: "user-1", nickname: "小澜" }, document: DOCUMENT });
    await service.install(page);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("sends a signed-out visitor to the sign-in page, which shows its texts and carousel", async () => {
    const scripts = [];
    const collect = (response) => {
      if (response.url().endsWith(".js")) scripts.push(response.body().then((body) => gzipSync(body).length));
    };
    page.on("response", collect);
    await page.goto(`${server.url}#/app/tasks`);
    await page.waitForURL(/#\/login$/);
    await page.getByRole("heading", { name: "登录账号" }).waitFor();
    await page.waitForLoadState("networkidle");
    page.off("response", collect);
    // Everything the first screen loaded, the icon set started at boot included.
    const firstScreenKb = (await Promise.all(scripts)).reduce((sum, size) => sum + size, 0) / 1024;
    console.log(`first-screen JavaScript of the sign-in page: ${firstScreenKb.toFixed(1)} KB gzip in ${scripts.length} files`);
    assert.ok(firstScreenKb <= 400, `${firstScreenKb.toFixed(1)} KB gzip is over the 400 KB budget`);

    await page.getByText("选择一种方式登录，同步你的事项、事件记录和专注数据。").waitFor();
    await page.getByRole("button", { name: "微信登录" }).waitFor();
    await page.getByRole("button", { name: "邮箱" }).waitFor();
    await page.getByRole("heading", { name: "把清单拆成可行动的一天" }).waitFor();
    const dots = page.getByRole("group", { name: "功能轮播" }).getByRole("button");
    assert.equal(await dots.count(), 3);
    await page.getByRole("button", { name: "切换到用统计看见自己的节奏" }).click();
    await page.getByRole("heading", { name: "用统计看见自己的节奏" }).waitFor();
    await page.getByRole("button", { name: "切换到把清单拆成可行动的一天" }).click();
    await page.waitForTimeout(500); // let the slide's fade finish before the picture
    await page.screenshot({ path: join(artifacts, "login-page.png") });
  });

  it("signs in with an e-mail code and lands on the Today page", async () => {
    await page.getByRole("button", { name: "邮箱" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("heading", { name: "邮箱登录" }).waitFor();
    await dialog.getByPlaceholder("请输入邮箱地址").fill("lan@example.com");
    await dialog.getByRole("button", { name: "获取验证码" }).click();
    await dialog.getByRole("button", { name: /^(60|59)s$/ }).waitFor();
    assert.ok(await dialog.getByRole("button", { name: /^\d+s$/ }).isDisabled());
    await page.screenshot({ path: join(artifacts, "login-email-dialog.png") });
    await dialog.getByPlaceholder("请输入验证码").fill(service.code);
    await dialog.getByRole("button", { name: "登录", exact: true }).click();
    await page.waitForURL(/#\/app\/today$/);
    assert.deepEqual(
      service.requests.find((request) => request.path === "api/auth/email-login")?.body,
      { email: "lan@example.com", code: service.code },
    );
    await page.getByRole("heading", { name: "今天" }).waitFor();
    await page.getByTitle("账号菜单").getByText("小澜").waitFor();
  });

  it("navigates with the rail and shows the three kinds of list with their counts", async () => {
    await page.setViewportSize({ width: 1280, height: 820 });
    await page.getByRole("button", { name: "事项" }).click();
    await page.waitForURL(/#\/app\/tasks$/);
    await page.getByRole("heading", { name: "事项" }).waitFor();
    const entry = (section, name) =>
      page.getByRole("region", { name: section }).getByRole("button", { name: new RegExp(`^${name}`) });
    // normal list: two events and one countdown; todo list: two top-level active todos;
    // goal list: two plan groups; the deleted list is nowhere.
    assert.match(await entry("普通清单", "好好工作").innerText(), /好好工作\s*3$/);
    assert.match(await entry("待办清单", "家务").innerText(), /家务\s*2$/);
    assert.match(await entry("目标清单", "2026 年度目标").innerText(), /2026 年度目标\s*2$/);
    assert.equal(await page.getByText("旧清单").count(), 0);

    await entry("待办清单", "家务").click();
    await page.getByRole("button", { name: "四象限视图" }).waitFor();
    await entry("普通清单", "好好工作").click();
    // The normal list shows its events as cards, in their placements' order.
    await page.getByText("普通清单 · 2 个事件 · 本周 0 次记录").waitFor();
    assert.deepEqual(await page.locator(".event-card-slot .week-event-card-name").allInnerTexts(), ["阅读", "跑步"]);
    await page.screenshot({ path: join(artifacts, "shell-tasks.png") });

    await page.getByRole("button", { name: "统计" }).click();
    await page.waitForURL(/#\/app\/stats$/);
    await page.getByRole("button", { name: "回顾" }).click();
    await page.waitForURL(/#\/app\/view$/);
    await page.goto(`${server.url}#/no/such/page`);
    await page.waitForURL(/#\/app\/today$/);
  });

  it("creates a todo list with the editor and an icon chosen in the picker", async () => {
    await page.getByRole("button", { name: "事项" }).click();
    await page.getByRole("button", { name: "新建待办清单" }).click();
    const editor = page.getByRole("dialog");
    await editor.getByRole("heading", { name: "新建清单" }).waitFor();
    assert.equal(await editor.getByRole("radio", { name: /待办清单/ }).getAttribute("aria-checked"), "true");

    await settled(editor);
    await editor.getByRole("button", { name: "选择图标" }).click();
    const picker = page.getByRole("dialog").filter({ has: page.getByRole("heading", { name: "选择图标" }) });
    await picker.getByText(/^\d+ 个可选$/).waitFor();
    await picker.getByPlaceholder("搜索：学习 / 电影 / 日历 / 😊").fill("日历");
    const choice = picker.getByTitle("月历 · mdi:calendar-month-outline");
    await choice.waitFor();
    await page.screenshot({ path: join(artifacts, "icon-picker.png") });
    await choice.click();
    await picker.waitFor({ state: "hidden" });

    await editor.getByPlaceholder("如：生活待办").fill("周末计划");
    await page.screenshot({ path: join(artifacts, "list-editor.png") });
    await editor.getByRole("button", { name: "保存" }).click();
    await page.getByText("待办清单已创建").waitFor();
    await page.getByRole("region", { name: "待办清单" }).getByRole("button", { name: /^周末计划/ }).waitFor();

    const created = service.records.task_lists.find((list) => list.name === "周末计划");
    assert.ok(created, "the new list reached the service");
    assert.equal(created.type, "TODO");
    assert.equal(created.icon, "mdi:calendar-month-outline");
  });

  it("signs out from the account menu back to the sign-in page", async () => {
    await page.getByTitle("账号菜单").click();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    await page.waitForURL(/#\/login$/);
    await page.getByRole("heading", { name: "登录账号" }).waitFor();
  });
});
