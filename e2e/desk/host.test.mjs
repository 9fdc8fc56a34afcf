// Drives the real velmora-desk under Xvfb: windows, commands, shared storage, close-to-hide.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { startReferenceService } from "../referenceService.mjs";
import { startDisplay } from "./display.mjs";
import { artifacts, binary, hostEnvironment, MAIN, TRAY, visibleWindows, waitFor } from "./tray_harness.mjs";
import { newSession, startDriver } from "./webdriver.mjs";

const mainWindows = (env) => visibleWindows(env, ["--name", "^澜刻$"]);

describe("desktop host", () => {
  let display;
  let driver;
  let session;
  let home;
  let service;

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "velmora-e2e-"));
    if (process.env.VELMORA_SERVER_BINARY) service = await startReferenceService({ directory: home });
    driver = await startDriver({
      ...display.env,
      ...hostEnvironment(home),
      ...(service ? { VELMORA_API_BASE: service.base } : {}),
    });
    session = await newSession(driver, binary);
    await session.setTimeouts({ script: 15_000 });
    await session.use(MAIN);
  });

  after(async () => {
    await session?.close().catch(() => {});
    driver?.stop();
    await display?.stop();
    await service?.stop();
  });

  it("starts with the main window shown and the tray panel hidden", async () => {
    const handles = await session.handles();
    assert.equal(handles.length, 2);
    await session.use(TRAY);
    assert.equal(await session.execute("return document.visibilityState"), "hidden");
    await session.use(MAIN);
    assert.equal(await session.title(), "澜刻");
    assert.equal(await session.execute("return document.visibilityState"), "visible");
    assert.notEqual(mainWindows(display.env).length, 0);
    assert.equal(visibleWindows(display.env, ["--name", "^番茄钟$"]).length, 0);

    // The application renders after its lazily loaded chunk arrives; shoot once it has.
    await waitFor(() => session.execute("return document.querySelector('#app')?.childElementCount > 0"), "render");
    await sleep(1500);
    // WebKit's own snapshot does not finish under Xvfb; the X server's copy of the window does.
    mkdirSync(artifacts, { recursive: true });
    const [id] = mainWindows(display.env);
    execFileSync("import", ["-window", id, join(artifacts, "main-window.png")], { env: display.env });
  });

  it("answers desktop_app_info and reports unknown commands", async () => {
    assert.deepEqual(await session.invoke("desktop_app_info"), {
      ok: true,
      value: { version: "1.17.0", platform: "linux", arch: "x86_64" },
    });
    assert.deepEqual(await session.invoke("storage_delete_everything"), {
      ok: false,
      error: "未知命令: storage_delete_everything",
    });
  });

  it("keeps a user's snapshot and outbox through the storage commands", async () => {
    const input = { userId: "e2e:1" };
    assert.deepEqual(await session.invoke("storage_load_snapshot", { input }), { ok: true, value: null });
    for (const item of [{ id: "a" }, { id: "b" }]) {
      assert.equal((await session.invoke("storage_queue_mutation", { input: { ...input, item } })).ok, true);
    }
    const document = { todos: [{ id: "t1", title: "写周报" }] };
    assert.equal((await session.invoke("storage_save_snapshot", { input: { ...input, data: document } })).ok, true);
    assert.deepEqual(await session.invoke("storage_load_snapshot", { input }), { ok: true, value: document });
    assert.deepEqual(await session.invoke("storage_load_outbox", { input }), {
      ok: true,
      value: [{ id: "a" }, { id: "b" }],
    });
    assert.equal((await session.invoke("storage_clear_outbox", { input })).ok, true);
    assert.deepEqual(await session.invoke("storage_load_outbox", { input }), { ok: true, value: [] });
  });

  it("delivers events from one window to every window", async () => {
    await session.use(TRAY);
    await session.execute(`
      window.__seen = [];
      window.__velmoraHost?.dispatch || null;`);
    // The tray page's runtime installs the dispatcher once something listens.
    await session.execute(`
      const original = window.__velmoraHost;
      window.__seenEvents = [];
      const wrap = () => {
        const host = window.__velmoraHost ?? { dispatch() {} };
        const inner = host.dispatch.bind(host);
        window.__velmoraHost = { dispatch(message) { window.__seenEvents.push(message); inner(message); } };
      };
      wrap();`);
    await session.use(MAIN);
    await session.executeAsync(`
      const done = arguments[0];
      window.webkit.messageHandlers.velmoraShell
        .postMessage(JSON.stringify({ op: "emit", event: "e2e-ping", payload: { n: 1 } })).then(done, done);`);
    await session.use(TRAY);
    const seen = await waitFor(() => session.execute("return window.__seenEvents.length ? window.__seenEvents : null"), "event");
    assert.deepEqual(seen, [{ event: "e2e-ping", payload: { n: 1 } }]);
  });

  it("shares local storage between the windows with a storage event", async () => {
    await session.use(TRAY);
    await session.execute(`
      window.__storageEvents = [];
      window.addEventListener("storage", (e) => window.__storageEvents.push([e.key, e.newValue]));`);
    await session.use(MAIN);
    await session.execute(`localStorage.setItem("velmora_e2e", "来自主窗口")`);
    await session.use(TRAY);
    assert.equal(await session.execute(`return localStorage.getItem("velmora_e2e")`), "来自主窗口");
    const events = await waitFor(
      () => session.execute("return window.__storageEvents.length ? window.__storageEvents : null"),
      "storage event",
    );
    assert.deepEqual(events, [["velmora_e2e", "来自主窗口"]]);
  });

  it("relays service requests and refuses other origins", async (t) => {
    if (!service) return t.skip("set VELMORA_SERVER_BINARY to run the relay against the reference service");
    await session.use(MAIN);
    const answer = await session.invoke("api_request", {
      input: { baseUrl: service.base, path: "api/auth/send-email-code", method: "POST", body: { email: "e2e@example.com" } },
    });
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.value.success, true);
    assert.equal(answer.value.data.is_new_email, true);
    const refused = await session.invoke("api_request", { input: { baseUrl: "http://127.0.0.1:9/", path: "api/x" } });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^网络请求失败: /);
  });

  it("refuses to navigate the window to another origin", async () => {
    await session.use(MAIN);
    await session.execute(`location.href = "http://127.0.0.1:9/elsewhere"`);
    await sleep(500);
    assert.match(await session.url(), /^velmora:\/\/app\/index\.html/);
  });

  it("hides the main window on close and keeps running", async () => {
    const [id] = mainWindows(display.env);
    execFileSync("xdotool", ["windowactivate", "--sync", id], { env: display.env });
    execFileSync("xdotool", ["key", "alt+F4"], { env: display.env });
    await waitFor(() => mainWindows(display.env).length === 0, "main window to hide");
    await session.use(MAIN);
    await waitFor(async () => (await session.execute("return document.visibilityState")) === "hidden", "hidden page");
    // The page is still alive and still talks to the host.
    assert.equal((await session.invoke("desktop_app_info")).ok, true);
  });
});
