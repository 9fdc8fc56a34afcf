// Self-update of the real host, end to end: a running 1.17.0 copy finds 1.18.0 through the
// reference service, refuses a tampered package and keeps its executable, then installs the
// genuine package through the prompt's "立即升级", restarts and reports 1.18.0.
//
// It builds two test copies of the host that trust a test key (several minutes on a small
// machine the first time; see updateSupport.mjs), so it runs only with VELMORA_E2E_UPDATE=1.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { startDisplay } from "./display.mjs";
import {
  NEW_VERSION,
  OLD_VERSION,
  prepareUpdateBuilds,
  root,
  signPackage,
  startService,
  startTargetDriver,
} from "./updateSupport.mjs";
import { hostEnvironment } from "./tray_harness.mjs";
import { freePort, newSession } from "./webdriver.mjs";

const enabled = process.env.VELMORA_E2E_UPDATE === "1";
const SKIP_REASON =
  "set VELMORA_E2E_UPDATE=1 to run the self-update test (it builds two test copies of the host first)";

const MAIN = /\/index\.html(#.*)?$/;
const ARCH = { x64: "x86_64", arm64: "aarch64" }[process.arch] ?? process.arch;
const PACKAGE = `velmora-desk-${NEW_VERSION}-${ARCH}`;
const RELEASE_NOTES = "新增自动更新；修复若干问题";
const TAMPERED_MESSAGE = "更新包签名校验失败，文件可能已被篡改，已拒绝安装";

async function waitFor(check, what, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
    await sleep(200);
  }
}

const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");

// Scripts run in the main window.
const PROMPT_TEXT = `return document.querySelector(".ant-modal")?.innerText ?? ""`;
const CLICK_UPGRADE = `
  const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "立即升级");
  if (!button || button.disabled) return false;
  button.click();
  return true;`;
// Notes every download percentage and button text the prompt shows, for reading afterwards.
const WATCH_PROMPT = `
  window.__updateSeen = { percents: [], buttons: [] };
  const note = () => {
    const text = document.querySelector(".ant-modal")?.innerText ?? "";
    const percent = /正在下载 (\\d+)%/.exec(text);
    const seen = window.__updateSeen;
    if (percent && seen.percents.at(-1) !== Number(percent[1])) seen.percents.push(Number(percent[1]));
    for (const label of ["正在下载…", "正在安装并重启…"]) {
      if (text.includes(label) && !seen.buttons.includes(label)) seen.buttons.push(label);
    }
  };
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });`;

describe("self-update", { skip: enabled ? false : SKIP_REASON }, () => {
  let builds;
  let home;
  let display;
  let service;
  let app;
  let appLog = "";
  let inspector;
  let driver;
  let session;
  let installed;
  let packagePath;

  async function attach() {
    driver?.stop();
    driver = await startTargetDriver(display.env, inspector);
    session = await waitFor(() => newSession(driver, installed), "a WebDriver session with the host", 30_000);
    await session.setTimeouts({ script: 30_000 });
    await waitFor(() => session.use(MAIN), "the main window");
    await waitFor(() => session.execute("return document.readyState === 'complete'"), "the main page");
  }

  before(async () => {
    const started = Date.now();
    builds = prepareUpdateBuilds({
      serverBinary: process.env.VELMORA_SERVER_BINARY ?? join(root, "build/velmora-server"),
      log: (line) => console.log(line),
    });
    console.log(`test builds ready in ${Math.round((Date.now() - started) / 1000)} s`);

    home = mkdtempSync(join(tmpdir(), "velmora-e2e-update-"));
    // The release: the 1.18.0 executable as the Linux package, signed with the test key.
    const releaseDir = join(home, "releases", NEW_VERSION);
    mkdirSync(releaseDir, { recursive: true });
    packagePath = join(releaseDir, PACKAGE);
    copyFileSync(builds.newBinary, packagePath);
    signPackage(packagePath, builds.key.secretKeyPath);
    writeFileSync(
      join(releaseDir, "release.json"),
      JSON.stringify({
        version: NEW_VERSION,
        notes: RELEASE_NOTES,
        pub_date: "2025-06-01T08:00:00Z",
        packages: { [`linux-${ARCH}`]: PACKAGE },
      }),
    );
    // Tampered in transit: one flipped byte, the signature still that of the genuine file.
    const bytes = readFileSync(packagePath);
    bytes[Math.floor(bytes.length / 2)] ^= 0x01;
    writeFileSync(packagePath, bytes);

    mkdirSync(join(home, "service"));
    service = await startService(builds.server, { dataDir: join(home, "service"), releasesDir: join(home, "releases") });

    // The user's copy of 1.17.0, in a folder the user may write.
    mkdirSync(join(home, "app"));
    installed = join(home, "app", "velmora-desk");
    copyFileSync(builds.oldBinary, installed);
    chmodSync(installed, 0o755);

    display = await startDisplay();
    inspector = `127.0.0.1:${await freePort()}`;
    app = spawn(installed, ["--automation"], {
      env: {
        ...display.env,
        ...hostEnvironment(home),
        WEBKIT_INSPECTOR_SERVER: inspector,
        VELMORA_API_BASE: service.origin,
        VELMORA_UPDATE_FEED: `${service.origin}/api/app-update/deskhost?current_version_name={{current_version}}&platform={{target}}&arch={{arch}}&client=desktop`,
      },
      stdio: ["ignore", "pipe", "pipe"],
    });
    app.stdout.on("data", (chunk) => (appLog += chunk));
    app.stderr.on("data", (chunk) => (appLog += chunk));
    await attach();
  });

  after(async () => {
    await session?.close().catch(() => {});
    driver?.stop();
    if (app && app.exitCode === null) app.kill("SIGTERM");
    service?.stop();
    await display?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it("offers 1.18.0 to the running 1.17.0", async () => {
    assert.deepEqual(await session.invoke("desktop_app_info"), {
      ok: true,
      value: { version: OLD_VERSION, platform: "linux", arch: ARCH },
    });
    const prompt = await waitFor(async () => {
      const text = await session.execute(PROMPT_TEXT);
      return text.includes("立即升级") ? text : null;
    }, "the update prompt");
    for (const part of ["发现新版本", `澜刻 ${NEW_VERSION}`, `v${NEW_VERSION}`, RELEASE_NOTES, "稍后更新"]) {
      assert.ok(prompt.includes(part), `the prompt shows ${part}: ${prompt}`);
    }
  });

  it("downloads a tampered package with progress, refuses it and keeps the old executable", async () => {
    const before = sha256(installed);
    await session.execute(WATCH_PROMPT);
    assert.equal(await session.execute(CLICK_UPGRADE), true);
    const error = await waitFor(
      () => session.execute(`return document.querySelector(".ant-modal [role=alert]")?.textContent ?? null`),
      "the refusal",
    );
    assert.equal(error, TAMPERED_MESSAGE);

    const seen = await session.execute("return window.__updateSeen");
    assert.ok(seen.percents.length > 0, `the download showed its progress: ${JSON.stringify(seen)}`);
    assert.deepEqual([...seen.percents].sort((a, b) => a - b), seen.percents, "the percentage never goes back");
    assert.ok(seen.buttons.includes("正在下载…"), JSON.stringify(seen));

    assert.equal(sha256(installed), before);
    assert.deepEqual(readdirSync(join(home, "app")), ["velmora-desk"], "no staged file is left behind");
    assert.equal(app.exitCode, null);
    assert.equal((await session.invoke("desktop_app_info")).value.version, OLD_VERSION);
  });

  it("installs the genuine package on retry and restarts into 1.18.0", async () => {
    copyFileSync(builds.newBinary, packagePath);
    const expected = sha256(builds.newBinary);
    assert.equal(await session.execute(CLICK_UPGRADE), true);
    await waitFor(() => sha256(installed) === expected, "the executable to be replaced", 60_000);
    assert.deepEqual(readdirSync(join(home, "app")), ["velmora-desk"]);

    // The old page goes away when the process replaces itself; only then attach to the new one.
    const old = session;
    await waitFor(() => old.execute("return 1").then(() => false, () => true), "the old process to restart", 30_000);
    await attach();
    assert.equal(app.exitCode, null, appLog);
    assert.deepEqual(await session.invoke("desktop_app_info"), {
      ok: true,
      value: { version: NEW_VERSION, platform: "linux", arch: ARCH },
    });
    // Up to date now: no prompt once the start-up check has had its time.
    await sleep(3000);
    assert.equal(await session.execute(PROMPT_TEXT), "");
  });
});
