// The settings dialog in Debian's Chromium against the real reference service: themes and window
// pictures (a 4K upload stored at 1920 × 1080, a file that is not a picture), a deleted list
// restored from the trash, an archived event restored, and all of it after a reload and in a
// second client. Screenshots of the pages go to artifacts/ at both window sizes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { callService, serviceTaskLists, startReferenceService } from "../referenceService.mjs";
import { launchChromium, settled } from "./chromium.mjs";
import { signInByEmail } from "./signIn.mjs";

const root = resolve(import.meta.dirname, "../..");
const dist = join(root, "ui/dist");
const artifacts = join(root, "artifacts");
const EMAIL = "settings@example.com";
const SIZES = [
  ["1280", { width: 1280, height: 820 }],
  ["1080", { width: 1080, height: 720 }],
];

describe("settings against the reference service", () => {
  let directory;
  let service;
  let browser;
  let page;
  let token;

  const toast = (text) => page.getByRole("status").filter({ hasText: text });
  const settings = () => page.locator(".settings-modal");
  const prefs = () => page.evaluate(() => JSON.parse(localStorage.getItem("velmora_ui_prefs") ?? "{}"));
  const marks = () => page.evaluate(() => ({ ...document.documentElement.dataset }));
  const cssVar = (name) => page.evaluate((property) => document.documentElement.style.getPropertyValue(property), name);

  async function openSettings(menu) {
    if (!(await settings().isVisible())) {
      await page.getByTitle("设置", { exact: true }).click();
      await settled(settings());
    }
    await settings().getByRole("button", { name: menu, exact: true }).click();
  }
  async function closeSettings() {
    await page.getByRole("button", { name: "关闭设置" }).click();
    await settings().waitFor({ state: "hidden" });
  }
  /** The page at both window sizes; back to the larger one afterwards. */
  async function shots(name) {
    for (const [label, size] of SIZES) {
      await page.setViewportSize(size);
      await page.waitForTimeout(150);
      await page.screenshot({ path: join(artifacts, `settings-${name}-${label}.png`) });
    }
    await page.setViewportSize(SIZES[0][1]);
  }

  before(async () => {
    assert.ok(existsSync(join(dist, "index.html")), "build the UI first: cd ui && npx vite build");
    mkdirSync(artifacts, { recursive: true });
    directory = mkdtempSync(join(tmpdir(), "velmora-settings-"));
    service = await startReferenceService({ directory, uiDir: dist });
    browser = await launchChromium();
    const context = await browser.newContext({ viewport: SIZES[0][1], locale: "zh-CN" });
    page = await context.newPage();
    page.setDefaultTimeout(15_000);
    page.on("pageerror", (error) => console.error("page error:", error.message));

    await signInByEmail(page, { base: service.base, email: EMAIL, directory });
    token = await page.evaluate(() => JSON.parse(localStorage.getItem("velmora.desktop.auth")).token);
  });

  after(async () => {
    await browser?.close();
    await service?.stop();
    if (directory) rmSync(directory, { recursive: true, force: true });
  });

  it("shows every page of an account with nothing in it, with a line of guidance where empty", async () => {
    await openSettings("我的账号");
    await settings().getByRole("button", { name: "退出登录" }).waitFor();
    await settings().getByText(EMAIL).first().waitFor();
    await shots("account");
    await openSettings("已归档");
    await settings().getByText("暂无已放弃项目").waitFor();
    await settings().getByText("目标清单、计划和事件会在这里按状态归档").waitFor();
    await shots("archive-empty");
    await openSettings("最近删除");
    await settings().getByText("暂无已删除项目").waitFor();
    assert.equal(await settings().getByRole("button", { name: "清空" }).count(), 0, "nothing to empty");
    await shots("trash-empty");
    await openSettings("关于我们");
    await settings().getByText(/^当前版本 \d/).waitFor();
    // The reference service answers the check; either answer ends the "checking" state.
    await settings().getByRole("button", { name: "重新检查" }).waitFor();
    await shots("about");
    await closeSettings();
  });

  it("recolours the window with a theme and puts it over a picture, both kept after a reload", async () => {
    await openSettings("主题皮肤");
    const themes = settings().getByRole("list", { name: "纯色主题" });
    assert.equal(await themes.getByRole("button").count(), 21);
    await themes.getByRole("button", { name: "靛蓝" }).click();
    assert.equal((await marks()).theme, "INDIGO");
    assert.equal(await cssVar("--vm-primary"), "#3f51b5");
    assert.equal(await themes.getByRole("button", { name: "靛蓝" }).getAttribute("aria-pressed"), "true");
    // the plain background has no veil to adjust
    assert.equal(await settings().getByText("遮罩浓度").count(), 0);
    await shots("appearance-indigo");

    const backgrounds = settings().getByRole("list", { name: "窗口背景" });
    await backgrounds.getByRole("button", { name: /雪岭云岚/ }).click();
    assert.equal((await marks()).windowBackground, "snowy-mountains");
    await settings().locator(".veil-value").filter({ hasText: "32%" }).waitFor();
    assert.equal(await cssVar("--vm-surface"), "rgba(255, 255, 255, 0.88)");
    await shots("appearance-snowy");
    await closeSettings();
    await shots("window-snowy");

    // A theme chosen over a picture takes the window back to the plain background.
    await openSettings("主题皮肤");
    await backgrounds.getByRole("button", { name: /霞光山野/ }).click();
    await themes.getByRole("button", { name: "珊瑚橙" }).click();
    assert.deepEqual(
      { theme: (await marks()).theme, background: (await marks()).windowBackground },
      { theme: "CORAL", background: "gradient" },
    );
    await backgrounds.getByRole("button", { name: /海岸暮光/ }).click();
    await closeSettings();
    await shots("window-seacoast");

    await page.reload();
    await page.getByTitle("设置", { exact: true }).waitFor();
    assert.equal((await marks()).theme, "CORAL");
    assert.equal((await marks()).windowBackground, "seacoast");
    assert.equal(await cssVar("--vm-primary"), "#ff7043");
  });

  it("stores the user's 3840 × 2160 picture at 1920 × 1080 and refuses a file that is not a picture", async () => {
    const big = join(directory, "big.png");
    execFileSync("convert", ["-size", "3840x2160", "gradient:#2a6f97-#f4a261", big]);
    const notes = join(directory, "notes.txt");
    writeFileSync(notes, "这不是图片");

    await openSettings("主题皮肤");
    const backgrounds = settings().getByRole("list", { name: "窗口背景" });
    let chooser = page.waitForEvent("filechooser");
    await backgrounds.getByRole("button", { name: /自定义图片/ }).click();
    await (await chooser).setFiles(notes);
    await settings().getByRole("alert").filter({ hasText: "请选择图片文件" }).waitFor();
    assert.equal((await marks()).windowBackground, "seacoast", "the background stays as it was");

    chooser = page.waitForEvent("filechooser");
    await backgrounds.getByRole("button", { name: /自定义图片/ }).click();
    await (await chooser).setFiles(big);
    await page.waitForFunction(() => document.documentElement.dataset.windowBackground === "custom");
    assert.equal(await settings().getByRole("alert").count(), 0);
    const stored = await prefs();
    assert.match(stored.windowBackgroundCustom, /^data:image\/jpeg;base64,/);
    const size = await page.evaluate(
      (url) =>
        new Promise((done) => {
          const image = new Image();
          image.onload = () => done([image.naturalWidth, image.naturalHeight]);
          image.src = url;
        }),
      stored.windowBackgroundCustom,
    );
    assert.deepEqual(size, [1920, 1080]);
    await shots("appearance-custom");

    // Once stored, choosing it again switches without asking for a file.
    await backgrounds.getByRole("button", { name: /海岸暮光/ }).click();
    let asked = false;
    page.once("filechooser", () => (asked = true));
    await backgrounds.getByRole("button", { name: /自定义图片/ }).click();
    assert.equal((await marks()).windowBackground, "custom");
    assert.equal(asked, false);
    await closeSettings();
  });

  it("restores a deleted list from the trash and an archived event, and a second client sees both", async () => {
    const listId = randomUUID();
    const eventListId = randomUUID();
    const stamp = { created_at: Date.now(), updated_at: Date.now() };
    const empty = { focus_items: [], focus_sessions: [], focus_point_records: [] };
    await callService(service.base, token, "api/sync/upload", {
      ...empty,
      focus_items: [{ id: randomUUID(), name: "钢琴练习", task_list_id: eventListId, icon: "emoji:🎹", status: "archived", ...stamp }],
      task_lists: [
        { id: listId, name: "周末安排", type: "TODO", icon: "mdi:calendar-month-outline", sort_order: 0, status: "active", ...stamp },
        { id: eventListId, name: "兴趣", type: "NORMAL", icon: "emoji:🎨", sort_order: 1, status: "active", ...stamp },
      ],
      todos: ["洗车", "买菜"].map((name, index) => ({ id: randomUUID(), task_list_id: listId, name, sort_order: index, status: "active", ...stamp })),
    });
    await page.getByTitle("同步数据").click();
    await toast("数据已同步").waitFor();

    await page.getByRole("button", { name: "事项" }).click();
    const entry = page.getByRole("region", { name: "待办清单" }).getByRole("button", { name: /^周末安排/ });
    await entry.click({ button: "right" });
    await page.getByRole("menuitem", { name: "删除" }).click();
    const confirmDelete = page.getByRole("dialog").filter({ hasText: "删除清单？" });
    await confirmDelete.getByRole("button", { name: "删除" }).click();
    await entry.waitFor({ state: "detached" });

    await openSettings("最近删除");
    const rows = settings().locator(".lifecycle-row");
    const listRow = rows.filter({ hasText: "周末安排" }).filter({ hasText: "待办清单" });
    await listRow.waitFor();
    assert.match(await listRow.innerText(), /2个待办/);
    assert.equal(await rows.count(), 3, "the list and its two todos");
    await shots("trash-rows");

    // A todo of the deleted list asks to bring the list back too.
    await rows.filter({ hasText: "洗车" }).getByRole("button", { name: "恢复" }).click();
    const askTodo = page.getByRole("dialog").filter({ hasText: "恢复待办" });
    await askTodo.getByText("该待办所属的清单「周末安排」已被删除。恢复此待办将同时恢复该清单。").waitFor();
    await askTodo.getByRole("button", { name: "取消" }).click();

    await listRow.getByRole("button", { name: "恢复" }).click();
    const ask = page.getByRole("dialog").filter({ hasText: "恢复项目" });
    await ask.getByText("确定要恢复待办清单「周末安排」吗？").waitFor();
    await ask.getByRole("button", { name: "恢复" }).click();
    await toast("项目已恢复").waitFor();
    await listRow.waitFor({ state: "detached" });
    // Its todos stay in the trash, now restorable on their own.
    assert.equal(await rows.count(), 2);

    await openSettings("已归档");
    const eventRow = settings().locator(".lifecycle-row").filter({ hasText: "钢琴练习" });
    await eventRow.waitFor();
    assert.match(await eventRow.innerText(), /兴趣/);
    await shots("archive-rows");
    await eventRow.getByRole("button", { name: "恢复" }).click();
    await toast("项目已恢复").waitFor();
    await settings().getByText("暂无已放弃项目").waitFor();
    await closeSettings();

    const lists = await serviceTaskLists(service.base, token);
    assert.equal(lists.find((list) => list.id === listId)?.status, "active");

    // A second client with the same account sees the restored list after its own sync.
    const auth = await page.evaluate(() => localStorage.getItem("velmora.desktop.auth"));
    const second = await browser.newContext({ viewport: SIZES[0][1], locale: "zh-CN" });
    await second.addInitScript((value) => localStorage.setItem("velmora.desktop.auth", value), auth);
    const other = await second.newPage();
    await other.goto(`${service.base}/#/app/tasks`);
    await other.getByRole("region", { name: "待办清单" }).getByRole("button", { name: /^周末安排/ }).waitFor();
    await other.getByTitle("设置", { exact: true }).click();
    await other.locator(".settings-modal").getByRole("button", { name: "已归档", exact: true }).click();
    await other.locator(".settings-modal").getByText("暂无已放弃项目").waitFor();
    await other.locator(".settings-modal").getByRole("button", { name: "最近删除", exact: true }).click();
    const otherRows = other.locator(".settings-modal .lifecycle-row");
    await otherRows.first().waitFor();
    assert.deepEqual((await otherRows.allInnerTexts()).map((text) => (text.includes("洗车") ? "洗车" : text.includes("买菜") ? "买菜" : text)).sort(), [
      "买菜",
      "洗车",
    ]);
    await second.close();

    // And this client keeps all of it after a reload.
    await page.reload();
    await page.getByRole("region", { name: "待办清单" }).getByRole("button", { name: /^周末安排/ }).waitFor();
    assert.equal((await marks()).windowBackground, "custom");
  });
});
