// The real velmora-desk under Xvfb, driven through WebDriver, against the real reference
// service: the sign-in page in its compact window, e-mail sign-in with the code from the
// development mailbox, the full-size shell, and two lists made with the editor that reach both
// the service and the host's data file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { readSignInCode, serviceTaskLists, startReferenceService } from "../referenceService.mjs";
import { startDisplay } from "./display.mjs";
import { artifacts, binary, geometry, hostEnvironment, MAIN, visibleWindows, waitFor } from "./tray_harness.mjs";
import { newSession, startDriver } from "./webdriver.mjs";

const EMAIL = "desk@example.com";

const button = (text) => `//button[normalize-space()='${text}']`;
const titled = (title) => `//*[@title='${title}']`;
const input = (placeholder) => `//input[@placeholder='${placeholder}']`;
// An entry's text also holds its icon when that is an emoji, and its count.
const listEntry = (section, name) => `//section[@aria-label='${section}']//button[.//span[normalize-space()='${name}']]`;
// WebDriver clicks where an element is at that moment: a dialog still zooming in would take
// the click somewhere else. Where the element is and whether any animation that ends is
// still running, read in the page.
const PLACE_OF = `const [xpath] = arguments;
  const element = document.evaluate(xpath, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
  const moving = document.getAnimations().some(
    (animation) => animation.playState === "running" && animation.effect?.getTiming().iterations !== Infinity);
  if (!element || moving) return null;
  const { x, y, width, height } = element.getBoundingClientRect();
  return [x, y, width, height].join(",");`;

/** Every file under a folder, with its path. */
function filesUnder(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

describe("signing in in the desktop window", () => {
  let display;
  let driver;
  let session;
  let directory;
  let service;

  const mainWindowId = () => visibleWindows(display.env, ["--name", "^澜刻$"])[0];
  const windowSize = () => {
    const { width, height } = geometry(display.env, mainWindowId());
    return `${width}x${height}`;
  };
  // The X server's copy of the main window (WebKit's own snapshot does not finish under Xvfb).
  const shoot = (name) => execFileSync("import", ["-window", mainWindowId(), join(artifacts, name)], { env: display.env });
  /** Clicks the element once it has stayed in one place for a moment. */
  const clickOn = async (xpath) => {
    const element = await session.find(xpath);
    let last = null;
    await waitFor(async () => {
      const place = await session.execute(PLACE_OF, [xpath]);
      const still = place !== null && place === last;
      last = place;
      return still;
    }, `${xpath} to hold still`);
    await session.click(element);
  };
  /** Picks an icon in the open editor's picker by a search, names the list and saves it. */
  async function saveListInEditor({ name, placeholder, iconSource, iconSearch, iconTitle }) {
    await clickOn(titled("选择图标"));
    await clickOn(`//*[@role='tab'][normalize-space()='${iconSource}']`);
    await session.type(await session.find(input("搜索：学习 / 电影 / 日历 / 😊")), iconSearch);
    await clickOn(`//button[@title='${iconTitle}']`);
    await waitFor(
      () => session.execute("return !document.querySelector('.icon-picker')"),
      "the picker to close",
    );
    await session.type(await session.find(input(placeholder)), name);
  }

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    directory = mkdtempSync(join(tmpdir(), "velmora-desk-signin-"));
    service = await startReferenceService({ directory });
    display = await startDisplay();
    driver = await startDriver({
      ...display.env,
      ...hostEnvironment(directory),
      VELMORA_API_BASE: service.base,
    });
    session = await newSession(driver, binary);
    await session.setTimeouts({ script: 15_000, implicit: 10_000 });
    await session.use(MAIN);
  });

  after(async () => {
    await session?.close().catch(() => {});
    driver?.stop();
    await display?.stop();
    await service?.stop();
    if (directory) rmSync(directory, { recursive: true, force: true });
  });

  it("shows the sign-in page in the compact window", async () => {
    await session.find("//h1[normalize-space()='登录账号']");
    await waitFor(() => windowSize() === "980x680", "the sign-in window to be 980x680");
    await sleep(800); // the first slide fades in
    shoot("desk-login.png");
  });

  it("signs in with the code from the development mailbox and opens the full-size shell", async () => {
    await clickOn(button("邮箱"));
    await session.type(await session.find(input("请输入邮箱地址")), EMAIL);
    await clickOn(button("获取验证码"));
    // A new address creates an account, so the page asks before the service sends a code, in its
    // own dialog: a browser box would be a GTK window with an English title and buttons.
    const question = "//*[@role='dialog'][contains(., '确认使用新邮箱登录？继续后会发送验证码。')]";
    await session.find(question);
    assert.equal(await session.alertText().catch(() => null), null, "no browser box is open");
    await clickOn(`${question}${button("继续")}`);
    const code = await readSignInCode(directory, EMAIL);
    await session.type(await session.find(input("请输入验证码")), code);
    await clickOn(button("登录"));
    await waitFor(async () => /#\/app\/today$/.test(await session.url()), "the Today page");
    await session.find(titled("账号菜单"));
    let size = "";
    await waitFor(() => (size = windowSize()) === "1280x820", "the signed-in window to be 1280x820").catch((error) => {
      throw new Error(`${error.message} (it is ${size})`);
    });
  });

  it("creates a todo list and a normal list that reach the service and the data file", async () => {
    await clickOn(button("事项"));
    await waitFor(async () => /#\/app\/tasks$/.test(await session.url()), "the Tasks page");

    await clickOn(titled("新建待办清单"));
    await saveListInEditor({
      name: "周末计划",
      placeholder: "如：生活待办",
      iconSource: "图标",
      iconSearch: "calendar-month",
      iconTitle: "月历 · mdi:calendar-month-outline",
    });
    await sleep(300);
    shoot("desk-list-editor.png");
    await clickOn(button("保存"));
    await session.find(listEntry("待办清单", "周末计划"));

    await clickOn(titled("新建普通清单"));
    await saveListInEditor({
      name: "读书会",
      placeholder: "如：好好工作",
      iconSource: "Emoji",
      iconSearch: "books",
      iconTitle: "书籍 · emoji:📚",
    });
    await clickOn(button("保存"));
    await session.find(listEntry("普通清单", "读书会"));
    await sleep(500); // the toast and the dialog's fade
    shoot("desk-shell.png");

    const token = await session.execute(`return JSON.parse(localStorage.getItem("velmora.desktop.auth")).token`);
    const lists = await waitFor(async () => {
      const stored = await serviceTaskLists(service.base, token);
      return stored.length === 2 ? stored : null;
    }, "both lists on the service");
    assert.deepEqual(
      Object.fromEntries(lists.map((list) => [list.name, { type: list.type, icon: list.icon }])),
      { 周末计划: { type: "TODO", icon: "mdi:calendar-month-outline" }, 读书会: { type: "NORMAL", icon: "emoji:📚" } },
    );

    // The host keeps the signed-in user's document in its data file as well.
    const [dataFile] = filesUnder(join(directory, "data")).filter((file) => /\/sync-data-[^/]+\.json$/.test(file));
    assert.ok(dataFile, "the host wrote the user's data file");
    const saved = JSON.parse(readFileSync(dataFile, "utf8"));
    assert.deepEqual(saved.data.task_lists.map((list) => list.name).sort(), ["周末计划", "读书会"]);
  });
});
