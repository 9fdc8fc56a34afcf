// The tray icon as a StatusNotifierItem, driven by a fake panel watcher on a private session bus
// (sni_watcher.py) the way KDE Plasma, GNOME's AppIndicator extension or waybar drive it.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { startDisplay } from "./display.mjs";
import {
  MAIN,
  TRAY,
  activeWindow,
  geometry,
  hostEvents,
  click,
  lastMenuItem,
  launchHost,
  menuWindow,
  panelWindow,
  recordHostEvents,
  screenshot,
  startSessionBus,
  startWatcher,
  waitFor,
} from "./tray_harness.mjs";

const SIZE = 36;

// The item's picture: 36 × 36 ARGB32 pixels in network byte order.
function pixmap(properties) {
  const [[width, height, data]] = properties.IconPixmap;
  assert.equal(width, SIZE);
  assert.equal(height, SIZE);
  const bytes = Buffer.from(data, "base64");
  assert.equal(bytes.length, SIZE * SIZE * 4);
  return {
    bytes,
    argb: (x, y) => [...bytes.subarray((y * SIZE + x) * 4, (y * SIZE + x) * 4 + 4)],
  };
}

describe("tray icon as a StatusNotifierItem", () => {
  let display;
  let bus;
  let env;
  let watcher;
  let host;

  before(async () => {
    display = await startDisplay();
    bus = await startSessionBus();
    env = { ...display.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
    watcher = await startWatcher(env);
    host = await launchHost(env);
    await watcher.next((message) => "registered" in message, "the item's registration", 0);
    await recordHostEvents(host.session);
  });

  after(async () => {
    await host?.stop();
    watcher?.stop();
    bus?.stop();
    await display?.stop();
  });

  it("registers an item that the panel draws from pixmap data", async () => {
    const [registration] = watcher.messages().filter((message) => "registered" in message);
    assert.match(registration.registered, /^org\.kde\.StatusNotifierItem-\d+-1$/);

    const properties = await watcher.properties();
    assert.equal(properties.Id, "velmora-tray");
    assert.equal(properties.Category, "ApplicationStatus");
    assert.equal(properties.Status, "Active");
    assert.equal(properties.ItemIsMenu, false);
    assert.equal(properties.IconName, "");
    assert.deepEqual(properties.ToolTip, ["", [], "番茄钟", ""]);
    const normal = pixmap(properties);
    assert.deepEqual(normal.argb(0, 0), [0, 0, 0, 0], "the rounded corner is transparent");
    assert.deepEqual(normal.argb(4, 18), [255, 0x33, 0x33, 0x33], "the square is opaque dark grey");
  });

  it("opens the panel under the point of Activate(x, y) and closes it on the next", async () => {
    assert.equal(panelWindow(env), null);
    await watcher.call("Activate", [800, 12]);
    const panelId = await waitFor(() => panelWindow(env), "the panel");
    const panel = geometry(env, panelId);
    // The point stands for a 24 px icon: centred under it, 6 px below its lower edge.
    assert.deepEqual(panel, { x: 800 - 160, y: 12 + 12 + 6, width: 320, height: panel.height });
    // Focused although no input event of ours asked for it: the request came over D-Bus.
    await waitFor(() => activeWindow(env) === panelId, "the panel to take the focus");
    await waitFor(async () => (await hostEvents(host.session, TRAY, "tray-panel-shown")).length === 1, "the event");
    screenshot(env, "tray-sni-panel.png");

    await watcher.call("Activate", [800, 12]);
    await waitFor(() => panelWindow(env) === null, "the panel to close");
    await sleep(500);
    assert.equal(panelWindow(env), null, "the call that closed the panel must not reopen it");
    assert.equal((await hostEvents(host.session, TRAY, "tray-panel-shown")).length, 1);
  });

  it("announces the stopwatch image and the running time, and the normal image after", async () => {
    const newIcons = (from) => watcher.messages().slice(from).filter((message) => message.signal === "NewIcon");
    const label = (text, from) =>
      watcher.next((message) => message.signal === "XAyatanaNewLabel" && message.args[0] === text, `label ${text}`, from);
    const normal = pixmap(await watcher.properties());
    await host.session.use(MAIN);

    let from = watcher.messages().length;
    assert.deepEqual(await host.session.invoke("tray_set_title", { title: "24:59" }), { ok: true, value: null });
    await label("24:59", from);
    assert.equal(newIcons(from).length, 1);
    const running = await watcher.properties();
    assert.equal(running.XAyatanaLabel, "24:59");
    const stopwatch = pixmap(running);
    for (let y = 0; y < SIZE; y += 1) {
      for (let x = 0; x < SIZE; x += 1) {
        const [alpha, ...rgb] = stopwatch.argb(x, y);
        if (alpha > 0) assert.deepEqual(rgb, [255, 255, 255], `pixel ${x},${y} of the stopwatch is white`);
      }
    }

    from = watcher.messages().length;
    assert.deepEqual(await host.session.invoke("tray_set_title", { title: "24:58" }), { ok: true, value: null });
    await label("24:58", from);
    assert.equal(newIcons(from).length, 0, "the next second keeps the image");

    from = watcher.messages().length;
    assert.deepEqual(await host.session.invoke("tray_set_title", { title: null }), { ok: true, value: null });
    await label("", from);
    assert.equal(newIcons(from).length, 1);
    assert.deepEqual(pixmap(await watcher.properties()).bytes, normal.bytes);
  });

  it("opens the menu for SecondaryActivate and closes it on a click elsewhere", async () => {
    await watcher.call("SecondaryActivate", [600, 500]);
    await waitFor(() => menuWindow(env), "the menu");
    click(env, { x: 300, y: 900 }); // anywhere outside the menu
    await waitFor(() => menuWindow(env) === null, "the menu to close");
  });

  it("opens the menu with its bottom edge at the point of ContextMenu(x, y) and quits from 退出澜刻", async () => {
    await watcher.call("ContextMenu", [800, 700]);
    const menu = geometry(env, await waitFor(() => menuWindow(env), "the menu"));
    assert.equal(menu.x, 800);
    assert.equal(menu.y + menu.height, 700);
    screenshot(env, "tray-sni-menu.png");
    assert.equal(host.exitCode(), null);
    click(env, lastMenuItem(menu));
    const exited = await waitFor(() => host.exitCode() !== null && { code: host.exitCode() }, "the host to exit");
    assert.equal(exited.code, 0);
  });
});
