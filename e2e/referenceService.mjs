// The reference service for end-to-end tests: velmora-server on a loopback port with its
// database and development mailbox in a test's own folder, the sign-in codes it mails, and its
// API asked directly, the way a second client would.
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const root = resolve(import.meta.dirname, "..");

export const serverBinary = process.env.VELMORA_SERVER_BINARY ?? join(root, "build/velmora-server");

/**
 * Starts the service; port 0 lets it pick a free one. Starting again in the same folder on the
 * port a first start picked gives the same service back (same database, same address).
 * `uiDir` serves a built UI at "/".
 */
export async function startReferenceService({ directory, port = 0, uiDir = null }) {
  if (!existsSync(serverBinary)) throw new Error(`no velmora-server at ${serverBinary}: build the tree first`);
  const args = ["--listen", `127.0.0.1:${port}`, "--db", join(directory, "velmora.db"), "--mailbox", mailboxOf(directory)];
  if (uiDir) args.push("--ui-dir", uiDir);
  const child = spawn(serverBinary, args, { stdio: ["ignore", "pipe", "pipe"] });
  const exited = new Promise((done) => child.once("exit", done));
  let output = "";
  let started = false;
  const bound = await new Promise((resolvePort, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`velmora-server did not start:\n${output}`));
    }, 10_000);
    // Both pipes are drained for the whole life of the process, or a chatty service would block.
    const read = (chunk) => {
      if (started) return;
      output += chunk;
      const listening = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (!listening) return;
      started = true;
      clearTimeout(timer);
      resolvePort(Number(listening[1]));
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => {
      clearTimeout(timer);
      if (!started) reject(new Error(`velmora-server exited with ${code}:\n${output}`));
    });
  });
  return {
    base: `http://127.0.0.1:${bound}/`,
    port: bound,
    /** Stops the service and resolves once the process is gone and its port is free. */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
  };
}

function mailboxOf(directory) {
  return join(directory, "mailbox.jsonl");
}

/** The newest sign-in code the development mailbox holds for the address. */
export async function readSignInCode(directory, email) {
  const mailbox = mailboxOf(directory);
  for (let attempt = 0; attempt < 100; attempt += 1) {
    const text = existsSync(mailbox) ? readFileSync(mailbox, "utf8") : "";
    const codes = text
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map((line) => JSON.parse(line))
      .filter((mail) => mail.email === email)
      .map((mail) => mail.code);
    if (codes.length > 0) return codes.at(-1);
    await sleep(100);
  }
  throw new Error(`no sign-in code for ${email} in ${mailbox}`);
}

/** Calls the service's API with the account's token; resolves the envelope's data or throws its message. */
export async function callService(base, token, path, body) {
  const response = await fetch(new URL(path, base), {
    method: body === undefined ? "GET" : "POST",
    headers: { Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = await response.json();
  if (!envelope.success) throw new Error(`${path}: ${envelope.message}`);
  return envelope.data;
}

/** The account's task lists as the service holds them. */
export async function serviceTaskLists(base, token) {
  const answer = await callService(base, token, "api/task/sync-download");
  return answer.task_lists ?? [];
}
