// velmora-server as the hostile-client suite needs it: a fresh database in a temporary folder,
// a loopback port, its process id for reading memory, and signed-in accounts from the
// development mailbox.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const root = resolve(import.meta.dirname, "../..");
const binary = process.env.VELMORA_SERVER_BINARY ?? join(root, "build/velmora-server");

/** Starts the service on a free loopback port with a database of its own. */
export async function startService() {
  if (!existsSync(binary)) throw new Error(`no velmora-server at ${binary}: build it first`);
  const folder = mkdtempSync(join(tmpdir(), "velmora-hostile-"));
  const mailbox = join(folder, "mailbox.jsonl");
  const child = spawn(binary, ["--listen", "127.0.0.1:0", "--db", join(folder, "velmora.db"), "--mailbox", mailbox], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const exited = new Promise((done) => child.once("exit", done));
  const port = await new Promise((found, fail) => {
    let output = "";
    const timer = setTimeout(() => fail(new Error(`velmora-server did not start:\n${output}`)), 10_000);
    const read = (chunk) => {
      output += chunk;
      const listening = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (listening) {
        clearTimeout(timer);
        found(Number(listening[1]));
      }
    };
    // Drained for the whole run: a full pipe would block the service's log.
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => fail(new Error(`velmora-server exited with ${code}:\n${output}`)));
  });
  return {
    port,
    pid: child.pid,
    base: `http://127.0.0.1:${port}`,
    mailbox,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/** The service's resident memory now and its peak, in MB, from /proc. */
export function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)[1]);
  return { rssMb: kb("VmRSS") / 1024, peakMb: kb("VmHWM") / 1024 };
}

/** Starts a new peak from the memory held now, so each flood's peak is its own. */
export function resetPeak(pid) {
  try {
    writeFileSync(`/proc/${pid}/clear_refs`, "5");
    return true;
  } catch {
    return false; // the peak then still holds earlier floods: a stricter reading, not a looser one
  }
}

/** POSTs JSON (or text) and answers the HTTP status and the parsed envelope. */
export async function post(service, path, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(service.base + path, {
    method: "POST",
    headers,
    body: typeof body === "string" || body instanceof Uint8Array ? body : JSON.stringify(body),
  });
  return { status: response.status, envelope: await response.json() };
}

export async function get(service, path, token) {
  const response = await fetch(service.base + path, { headers: { Authorization: `Bearer ${token}` } });
  return { status: response.status, envelope: await response.json() };
}

/** The codes the development mailbox holds for an address, oldest first. */
export function codesMailedTo(service, email) {
  const text = existsSync(service.mailbox) ? readFileSync(service.mailbox, "utf8") : "";
  return text
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line))
    .filter((mail) => mail.email === email)
    .map((mail) => mail.code);
}

/** Signs an address in by e-mail code and answers its token. */
export async function signIn(service, email) {
  const sent = await post(service, "/api/auth/send-email-code", { email, force_send: true });
  if (sent.status !== 200) throw new Error(`sending a code to ${email}: ${sent.status} ${sent.envelope.message}`);
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const code = codesMailedTo(service, email).at(-1);
    if (code) {
      const login = await post(service, "/api/auth/email-login", { email, code });
      if (login.status !== 200) throw new Error(`signing in ${email}: ${login.envelope.message}`);
      return login.envelope.data.token;
    }
    await sleep(50);
  }
  throw new Error(`no code mailed to ${email}`);
}
