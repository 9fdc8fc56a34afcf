// Support for the self-update test: two test builds of the host (1.17.0 and 1.18.0) that trust
// a test key made here, signing with that key, the reference service, and a WebDriver that
// attaches to a host the test started itself (so the session can be made again after the host
// restarts into its new version).
//
// Compiling the host takes minutes on a small machine, so the builds live in a work folder
// that outlives the test run (VELMORA_E2E_UPDATE_DIR, default build/e2e-update in this checkout,
// since a CMake tree belongs to one source folder): one
// CMake tree per version, configured from this checkout with only the version and the key
// set, so a later run recompiles only what changed. The key pair is made by the first run and
// kept beside the trees; a new key would recompile both trees from scratch. Nothing of it
// belongs in the repository.
//
// Run directly (`node desk/updateSupport.mjs`) to prepare the builds ahead of the test.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { freePort } from "./webdriver.mjs";

export const root = resolve(import.meta.dirname, "../..");
export const workDir = process.env.VELMORA_E2E_UPDATE_DIR ?? join(root, "build", "e2e-update");

export const OLD_VERSION = "1.17.0";
export const NEW_VERSION = "1.18.0";

function run(command, args) {
  try {
    return execFileSync(command, args, { stdio: ["ignore", "pipe", "pipe"], maxBuffer: 64 << 20 });
  } catch (error) {
    const output = `${error.stdout ?? ""}${error.stderr ?? ""}`.trim().split("\n").slice(-30).join("\n");
    throw new Error(`${command} ${args.join(" ")} failed:\n${output}`);
  }
}

/** The test key pair (no password); the public key as the one base64 line the build takes. */
export function ensureKeyPair(dir = workDir) {
  const keyDir = join(dir, "key");
  const publicKeyPath = join(keyDir, "update.pub");
  const secretKeyPath = join(keyDir, "update.key");
  if (!existsSync(publicKeyPath) || !existsSync(secretKeyPath)) {
    mkdirSync(keyDir, { recursive: true, mode: 0o700 });
    run("minisign", ["-G", "-f", "-W", "-p", publicKeyPath, "-s", secretKeyPath]);
  }
  const publicKey = readFileSync(publicKeyPath, "utf8").split("\n")[1].trim();
  return { publicKey, publicKeyPath, secretKeyPath };
}

/** Writes `<file>.minisig` made with the test key. */
export function signPackage(file, secretKeyPath) {
  run("minisign", ["-S", "-s", secretKeyPath, "-m", file, "-x", `${file}.minisig`]);
  return `${file}.minisig`;
}

/**
 * Configures (when the version or key differ from the cache) and builds one tree; answers the
 * path of its host executable. Unoptimised and without debug information: compiling is the
 * cost here, not running.
 */
export function buildHost(version, publicKey, { withServer = false, dir = workDir, log = () => {} } = {}) {
  const tree = join(dir, `build-${version}`);
  const settings = [
    `-DVELMORA_VERSION=${version}`,
    `-DVELMORA_UPDATE_PUBKEY=${publicKey}`,
    `-DVELMORA_BUILD_SERVER=${withServer ? "ON" : "OFF"}`,
    "-DVELMORA_BUILD_BENCH=OFF",
    "-DCMAKE_BUILD_TYPE=Debug",
    "-DCMAKE_CXX_FLAGS_DEBUG=-O0",
  ];
  const started = Date.now();
  run("cmake", ["-S", root, "-B", tree, ...settings]);
  const targets = ["velmora-desk", ...(withServer ? ["velmora-server"] : [])];
  const jobs = process.env.VELMORA_E2E_BUILD_JOBS ?? "2";
  run("cmake", ["--build", tree, "-j", jobs, "--target", ...targets]);
  log(`built ${version} in ${tree} (${Math.round((Date.now() - started) / 1000)} s)`);
  return { tree, binary: join(tree, "velmora-desk"), server: join(tree, "velmora-server") };
}

/** Both builds, the old one with the service when no service executable is given. */
export function prepareUpdateBuilds({ serverBinary, log = () => {} } = {}) {
  const key = ensureKeyPair();
  const withServer = !serverBinary || !existsSync(serverBinary);
  const old = buildHost(OLD_VERSION, key.publicKey, { withServer, log });
  const fresh = buildHost(NEW_VERSION, key.publicKey, { log });
  return { key, oldBinary: old.binary, newBinary: fresh.binary, server: withServer ? old.server : serverBinary };
}

/** The reference service on a free port, offering the releases under `releasesDir`. */
export async function startService(binary, { dataDir, releasesDir }) {
  const child = spawn(
    binary,
    ["--listen", "127.0.0.1:0", "--db", join(dataDir, "velmora.db"), "--mailbox", join(dataDir, "mailbox.jsonl"),
      "--releases-dir", releasesDir],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let log = "";
  child.stdout.on("data", (chunk) => (log += chunk));
  child.stderr.on("data", (chunk) => (log += chunk));
  for (let i = 0; i < 150; i += 1) {
    const origin = /listening on (http:\/\/\S+)/.exec(log)?.[1];
    if (origin) return { origin, log: () => log, stop: () => child.kill("SIGTERM") };
    if (child.exitCode !== null) break;
    await sleep(100);
  }
  child.kill("SIGTERM");
  throw new Error(`velmora-server did not start:\n${log}`);
}

/**
 * WebKitWebDriver attached to the automation server of a running host (the host was started
 * with WEBKIT_INSPECTOR_SERVER=<target>); usable with `newSession` of webdriver.mjs.
 */
export async function startTargetDriver(env, target) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, `--target=${target}`], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  driver.stdout.on("data", (chunk) => (log += chunk));
  driver.stderr.on("data", (chunk) => (log += chunk));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i += 1) {
    try {
      if ((await fetch(`${base}/status`)).ok) break;
    } catch {
      await sleep(100);
    }
  }
  return { base, log: () => log, stop: () => driver.kill("SIGTERM") };
}

if (process.argv[1] && resolve(process.argv[1]) === resolve(import.meta.filename)) {
  const builds = prepareUpdateBuilds({ serverBinary: process.env.VELMORA_SERVER_BINARY, log: console.log });
  console.log(JSON.stringify(builds, null, 2));
}
