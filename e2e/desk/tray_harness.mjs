// What the tray tests share: a private session bus, the fake StatusNotifierItem watcher, the real
// host started through WebDriver with its exit code kept, and the X tools that look at and click
// the screen (xdotool, xprop, ImageMagick).
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";
import { newSession, startDriver } from "./webdriver.mjs";

const root = resolve(import.meta.dirname, "../..");
export const binary = process.env.VELMORA_DESK_BINARY ?? join(root, "build/velmora-desk");
export const artifacts = join(root, "artifacts");
// The main page routes by the address's hash.
export const MAIN = /\/index\.html(#.*)?$/;
export const TRAY = /\/index\.html\?window=tray(#.*)?$/;

export async function waitFor(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Reads a child's stdout line by line; `next` resolves with the first line from the `from`-th on
// that matches.
function lineReader(stream) {
  const lines = [];
  const waiters = new Set();
  createInterface({ input: stream }).on("line", (line) => {
    lines.push(line);
    for (const waiter of [...waiters]) waiter();
  });
  return {
    lines,
    next(match, what, from = 0, timeoutMs = 10_000) {
      return new Promise((resolvePromise, reject) => {
        let seen = from;
        const check = () => {
          for (; seen < lines.length; seen += 1) {
            if (match(lines[seen])) {
              waiters.delete(check);
              clearTimeout(timer);
              resolvePromise(lines[seen]);
              return;
            }
          }
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`timed out waiting for ${what}`));
        }, timeoutMs);
        waiters.add(check);
        check();
      });
    },
  };
}

// A session bus of the test's own, so no desktop's tray services leak in. It starts no services
// on demand either (the accessibility bus, for one), so nothing outlives the test.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

export async function startSessionBus() {
  const folder = mkdtempSync(join(tmpdir(), "velmora-bus-"));
  const config = join(folder, "session.conf");
  writeFileSync(config, BUS_CONFIG);
  const daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = (await lineReader(daemon.stdout).next((line) => line.startsWith("unix:"), "bus address")).trim();
  return {
    address,
    stop() {
      daemon.kill("SIGTERM");
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// The fake watcher (sni_watcher.py) on `env`'s session bus. Messages are its JSON lines.
export async function startWatcher(env) {
  const child = spawn("/usr/bin/python3", [join(import.meta.dirname, "sni_watcher.py")], {
    env,
    stdio: ["pipe", "pipe", "inherit"],
  });
  const reader = lineReader(child.stdout);
  // The first message from the `from`-th on (by default: from now on) that passes `test`.
  const next = async (test, what, from = reader.lines.length) =>
    JSON.parse(await reader.next((text) => test(JSON.parse(text)), what, from));
  const watcher = {
    next,
    messages: () => reader.lines.map((line) => JSON.parse(line)),
    // Calls a method of the registered item and waits for its reply.
    async call(method, args) {
      const from = reader.lines.length;
      child.stdin.write(`${JSON.stringify({ call: method, args })}\n`);
      const answer = await next((message) => message.reply === method || message.call === method, method, from);
      if (answer.error) throw new Error(`${method}: ${answer.error}`);
    },
    async properties() {
      const from = reader.lines.length;
      child.stdin.write(`${JSON.stringify({ properties: true })}\n`);
      const answer = await next((message) => "properties" in message || message.call === "GetAll", "properties", from);
      if (answer.error) throw new Error(`GetAll: ${answer.error}`);
      return answer.properties;
    },
    stop() {
      child.kill("SIGTERM");
    },
  };
  const ready = await next((message) => message.watching || message.error, "the watcher", 0);
  if (ready.error) throw new Error(ready.error);
  return watcher;
}

/**
 * The environment every host under test gets besides the display's: data and cache folders of
 * its own under `home`, and WebKit's renderer that works under Xvfb.
 */
export function hostEnvironment(home) {
  return {
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    WEBKIT_DISABLE_DMABUF_RENDERER: "1",
  };
}

// Starts velmora-desk through WebKitWebDriver. A small wrapper runs the real binary so the test
// learns its exit code, which WebDriver does not tell.
export async function launchHost(env) {
  const home = mkdtempSync(join(tmpdir(), "velmora-tray-e2e-"));
  const exitFile = join(home, "exit-code");
  const pidFile = join(home, "pid");
  const wrapper = join(home, "velmora-desk");
  writeFileSync(
    wrapper,
    `#!/bin/sh
"$VELMORA_E2E_BINARY" "$@" &
echo $! > "$VELMORA_E2E_PID"
wait $!
echo $? > "$VELMORA_E2E_EXIT"
`,
  );
  chmodSync(wrapper, 0o755);
  const driver = await startDriver({
    ...env,
    ...hostEnvironment(home),
    NO_AT_BRIDGE: "1",
    VELMORA_E2E_BINARY: binary,
    VELMORA_E2E_PID: pidFile,
    VELMORA_E2E_EXIT: exitFile,
  });
  const session = await newSession(driver, wrapper);
  await session.setTimeouts({ script: 15_000 });
  // Both pages loaded.
  for (const page of [MAIN, TRAY]) await session.use(page);
  return {
    session,
    // The host's exit code once it has ended, else null.
    exitCode() {
      return existsSync(exitFile) ? Number(readFileSync(exitFile, "utf8").trim()) : null;
    },
    async stop() {
      await session.close().catch(() => {});
      driver.stop();
      // The wrapper may be gone while the host it started still runs.
      if (existsSync(pidFile) && !existsSync(exitFile)) {
        try {
          process.kill(Number(readFileSync(pidFile, "utf8").trim()), "SIGTERM");
        } catch {
          // already ended
        }
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// Records the host's events in every page of the session, whoever installs the page's
// dispatcher and when.
export async function recordHostEvents(session) {
  for (const page of [MAIN, TRAY]) {
    await session.use(page);
    await session.execute(`
      let inner = window.__velmoraHost;
      window.__hostEvents = [];
      Object.defineProperty(window, "__velmoraHost", {
        configurable: true,
        get: () => ({ dispatch(message) { window.__hostEvents.push(message); inner?.dispatch(message); } }),
        set: (value) => { inner = value; },
      });`);
  }
}

export async function hostEvents(session, page, name) {
  await session.use(page);
  const events = await session.execute("return window.__hostEvents");
  return events.filter((message) => message.event === name);
}

// Runs an X query tool. Windows come and go while they look, which they report on stderr.
function x(env, command, args) {
  try {
    return execFileSync(command, args, { env, stdio: ["ignore", "pipe", "ignore"] }).toString().trim();
  } catch {
    return "";
  }
}

// Ids of the windows that xdotool finds with `args` (e.g. ["--name", "^番茄钟$"]).
export function windows(env, args) {
  const found = x(env, "xdotool", ["search", ...args]);
  return found ? found.split("\n") : [];
}

export function visibleWindows(env, args) {
  return windows(env, ["--onlyvisible", ...args]);
}

export function geometry(env, id) {
  const fields = Object.fromEntries(
    x(env, "xdotool", ["getwindowgeometry", "--shell", id])
      .split("\n")
      .map((line) => line.split("=")),
  );
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
}

export function activeWindow(env) {
  return x(env, "xdotool", ["getactivewindow"]);
}

export function panelWindow(env) {
  return visibleWindows(env, ["--name", "^番茄钟$"])[0] ?? null;
}

// The open tray menu: the host's window that tells the window manager it is a popup menu.
export function menuWindow(env) {
  return (
    visibleWindows(env, ["--class", "^velmora-desk$"]).find((id) =>
      x(env, "xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"]).includes("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
    ) ?? null
  );
}

export function click(env, point, button = 1) {
  execFileSync("xdotool", ["mousemove", String(point.x), String(point.y), "click", String(button)], { env });
}

export function centre(box) {
  return { x: Math.floor(box.x + box.width / 2), y: Math.floor(box.y + box.height / 2) };
}

// The point on the last of the menu's two items ("退出澜刻").
export function lastMenuItem(box) {
  return { x: Math.floor(box.x + box.width / 2), y: Math.floor(box.y + (box.height * 3) / 4) };
}

// Saves the whole screen; WebKit's own snapshot does not finish under Xvfb.
export function screenshot(env, name) {
  mkdirSync(artifacts, { recursive: true });
  execFileSync("import", ["-window", "root", join(artifacts, name)], { env });
}

// Mean brightness (0 black … 1 white) of one window's pixels on screen.
export function brightness(env, id) {
  return Number(execFileSync("import", ["-window", id, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"], { env }));
}
