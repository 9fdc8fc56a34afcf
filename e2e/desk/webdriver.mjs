// Just enough of the W3C WebDriver protocol to drive the real host through WebKitWebDriver.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

export async function startDriver(env) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  driver.stdout.on("data", (chunk) => (log += chunk));
  driver.stderr.on("data", (chunk) => (log += chunk));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i += 1) {
    try {
      const response = await fetch(`${base}/status`);
      if (response.ok) break;
    } catch {
      await sleep(100);
    }
  }
  return {
    base,
    log: () => log,
    stop() {
      driver.kill("SIGTERM");
    },
  };
}

async function call(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value ?? json)}`);
  return json.value;
}

export async function newSession(driver, binary, args = ["--automation"]) {
  const value = await call(driver.base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
  });
  const id = value.sessionId;
  const path = (suffix) => `/session/${id}${suffix}`;
  const session = {
    id,
    handles: () => call(driver.base, "GET", path("/window/handles")),
    switchTo: (handle) => call(driver.base, "POST", path("/window"), { handle }),
    url: () => call(driver.base, "GET", path("/url")),
    title: () => call(driver.base, "GET", path("/title")),
    execute: (script, args = []) => call(driver.base, "POST", path("/execute/sync"), { script, args }),
    executeAsync: (script, args = []) => call(driver.base, "POST", path("/execute/async"), { script, args }),
    close: () => call(driver.base, "DELETE", path("")),
    setTimeouts: (timeouts) => call(driver.base, "POST", path("/timeouts"), timeouts),
    // Elements by XPath, clicked and typed into through WebKit's own input simulation, the way a
    // user's mouse and keyboard reach the page.
    async find(xpath) {
      const found = await call(driver.base, "POST", path("/element"), { using: "xpath", value: xpath });
      return Object.values(found)[0];
    },
    click: (element) => call(driver.base, "POST", path(`/element/${element}/click`), {}),
    type: (element, text) => call(driver.base, "POST", path(`/element/${element}/value`), { text }),
    // The page's confirm, prompt and alert boxes.
    alertText: () => call(driver.base, "GET", path("/alert/text")),
    acceptAlert: () => call(driver.base, "POST", path("/alert/accept"), {}),
    // Makes the window whose page address matches current, once its page has loaded. The host
    // loads the hidden tray panel's page only after the main window's first paint, so a window
    // may still be on its way.
    async use(pattern, timeoutMs = 20_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        for (const handle of await session.handles()) {
          await session.switchTo(handle);
          if (!pattern.test(await session.url())) continue;
          if ((await session.execute("return document.readyState")) === "complete") return handle;
        }
        if (Date.now() > deadline) throw new Error(`no window at ${pattern}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    },
    // Calls a host command from the current page; resolves {ok, value} or {ok:false, error}.
    invoke(cmd, args = {}) {
      return session.executeAsync(
        `const [cmd, args, done] = arguments;
         window.webkit.messageHandlers.velmoraCommand
           .postMessage(JSON.stringify({ cmd, args }))
           .then((text) => done({ ok: true, value: JSON.parse(text) }), (error) => done({ ok: false, error: error.message }));`,
        [cmd, args],
      );
    },
  };
  return session;
}
