// The tray icon in an X11 system tray (trayer), clicked with xdotool the way a user clicks it.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { startDisplay } from "./display.mjs";
import {
  MAIN,
  TRAY,
  activeWindow,
  brightness,
  centre,
  click,
  geometry,
  hostEvents,
  lastMenuItem,
  launchHost,
  menuWindow,
  panelWindow,
  recordHostEvents,
  screenshot,
  startSessionBus,
  visibleWindows,
  waitFor,
  windows,
} from "./tray_harness.mjs";

async function exitCode(host) {
  return (await waitFor(() => host.exitCode() !== null && { code: host.exitCode() }, "the host to exit")).code;
}

describe("tray icon in an X11 system tray", () => {
  let display;
  let bus;
  let env;
  let trayer;
  let host;
  let icon;

  before(async () => {
    display = await startDisplay();
    // A bus of our own without a StatusNotifierItem watcher: the host must pick the X11 tray.
    bus = await startSessionBus();
    env = { ...display.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
    trayer = spawn("trayer", ["--edge", "top", "--align", "center", "--widthtype", "request", "--height", "24"], {
      env,
      stdio: "ignore",
    });
    // An empty tray is not mapped yet; its windows exist once it manages the tray.
    await waitFor(() => windows(env, ["--class", "^trayer$"]).length > 0, "the tray");
    host = await launchHost(env);
    await recordHostEvents(host.session);
    // The icon's own X window, embedded in the tray, carries the icon id as its class name.
    const id = await waitFor(() => visibleWindows(env, ["--classname", "^velmora-tray$"])[0], "the tray icon");
    icon = await waitFor(() => {
      const box = geometry(env, id);
      return box.width >= 16 && { id, ...box };
    }, "the tray to lay the icon out");
  });

  after(async () => {
    await host?.stop();
    trayer?.kill("SIGTERM");
    bus?.stop();
    await display?.stop();
  });

  it("opens the panel under the icon on a left click and closes it on the next", async () => {
    assert.equal(panelWindow(env), null);
    click(env, centre(icon));
    const panelId = await waitFor(() => panelWindow(env), "the panel");
    const panel = geometry(env, panelId);
    assert.equal(panel.width, 320);
    assert.equal(panel.x, Math.round(icon.x + icon.width / 2 - panel.width / 2));
    assert.equal(panel.y, icon.y + icon.height + 6);
    // It has the keyboard focus, so that a click anywhere else closes it.
    await waitFor(() => activeWindow(env) === panelId, "the panel to take the focus");
    await waitFor(async () => (await hostEvents(host.session, TRAY, "tray-panel-shown")).length === 1, "the event");
    assert.deepEqual(await hostEvents(host.session, MAIN, "tray-panel-shown"), [
      { event: "tray-panel-shown", payload: null },
    ]);
    screenshot(env, "tray-x11-panel.png");

    click(env, centre(icon));
    await waitFor(() => panelWindow(env) === null, "the panel to close");
    await sleep(500);
    assert.equal(panelWindow(env), null, "the click that closed the panel must not reopen it");
    assert.equal((await hostEvents(host.session, TRAY, "tray-panel-shown")).length, 1);
  });

  it("shows the stopwatch while a title is set and the normal image again without one", async () => {
    await host.session.use(MAIN);
    const normal = brightness(env, icon.id);
    assert.ok(normal < 0.5, `the normal image is a dark square (mean ${normal})`);
    assert.deepEqual(await host.session.invoke("tray_set_title", { title: "24:59" }), { ok: true, value: null });
    await waitFor(() => brightness(env, icon.id) > normal + 0.3, "the stopwatch image");
    assert.deepEqual(await host.session.invoke("tray_set_title", { title: null }), { ok: true, value: null });
    await waitFor(() => Math.abs(brightness(env, icon.id) - normal) < 0.01, "the normal image");
  });

  it("brings the hidden main window back for tray_open_main and passes the page on", async () => {
    const [main] = visibleWindows(env, ["--name", "^澜刻$"]);
    execFileSync("xdotool", ["windowactivate", "--sync", main, "key", "alt+F4"], { env });
    await waitFor(() => visibleWindows(env, ["--name", "^澜刻$"]).length === 0, "the main window to hide");
    click(env, centre(icon));
    await waitFor(() => panelWindow(env), "the panel");

    await host.session.use(TRAY);
    assert.deepEqual(await host.session.invoke("tray_open_main", { page: "focus" }), { ok: true, value: null });
    await waitFor(() => activeWindow(env) === main, "the main window, focused");
    await waitFor(() => panelWindow(env) === null, "the panel to close");
    assert.deepEqual(await hostEvents(host.session, MAIN, "tray-navigate"), [
      { event: "tray-navigate", payload: "focus" },
    ]);
  });

  it("opens the menu on a right click and ends the process with code 0 from 退出澜刻", async () => {
    const pointer = centre(icon);
    click(env, pointer, 3);
    const menu = geometry(env, await waitFor(() => menuWindow(env), "the menu"));
    // The menu's bottom edge belongs at the pointer; a tray at the top of the screen leaves no
    // room above it, so it opens just below instead.
    assert.equal(menu.x, pointer.x);
    assert.equal(menu.y, pointer.y + 1);
    screenshot(env, "tray-x11-menu.png");
    assert.equal(host.exitCode(), null);
    click(env, lastMenuItem(menu));
    assert.equal(await exitCode(host), 0);
  });
});

describe("tray_quit", () => {
  let display;
  let bus;
  let host;

  before(async () => {
    display = await startDisplay();
    bus = await startSessionBus();
    host = await launchHost({ ...display.env, DBUS_SESSION_BUS_ADDRESS: bus.address });
  });

  after(async () => {
    await host?.stop();
    bus?.stop();
    await display?.stop();
  });

  it("answers null, then ends the process with code 0", async () => {
    await host.session.use(TRAY);
    assert.deepEqual(await host.session.invoke("tray_quit"), { ok: true, value: null });
    assert.equal(await exitCode(host), 0);
  });
});
