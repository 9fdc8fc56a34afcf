import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { AuthAccount } from "./account";
import type { VelmoraApi } from "./api";

// For integration tests and benchmarks only (node): runs the reference service on a loopback port
// with its database and development mailbox in a given folder, and signs in through that mailbox.

export interface RunningServer {
  /** Base URL with its trailing slash. */
  base: string;
  port: number;
  stop(): Promise<void>;
}

/** Starts the server binary; port 0 lets it pick a free one. Resolves once it listens. */
export function startServer(binary: string, directory: string, port = 0): Promise<RunningServer> {
  const child = spawn(
    binary,
    [
      "--listen",
      `127.0.0.1:${port}`,
      "--db",
      join(directory, "velmora.db"),
      "--mailbox",
      join(directory, "mailbox.jsonl"),
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let output = "";
  let started = false;
  const stop = () =>
    new Promise<void>((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once("exit", () => resolve());
      child.kill("SIGTERM");
    });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`velmora-server did not start:\n${output}`));
    }, 10_000);
    // Both pipes are drained for the whole life of the process, or a chatty server would block.
    child.stdout.on("data", (chunk: Buffer) => {
      if (started) return;
      output += chunk.toString();
      const listening = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (!listening) return;
      started = true;
      clearTimeout(timer);
      const bound = Number(listening[1]);
      resolve({ base: `http://127.0.0.1:${bound}/`, port: bound, stop });
    });
    child.stderr.on("data", (chunk: Buffer) => {
      if (!started) output += chunk.toString();
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      if (!started) reject(new Error(`velmora-server exited with ${code}:\n${output}`));
    });
  });
}

/** The newest sign-in code the development mailbox holds for the address. */
export async function readSignInCode(directory: string, email: string): Promise<string> {
  const mailbox = join(directory, "mailbox.jsonl");
  for (let attempt = 0; attempt < 50; attempt++) {
    let text = "";
    try {
      text = readFileSync(mailbox, "utf8");
    } catch {
      // not written yet
    }
    const mails = text
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map((line) => JSON.parse(line) as { email: string; code: string })
      .filter((mail) => mail.email === email);
    if (mails.length > 0) return mails[mails.length - 1].code;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no sign-in code for ${email} in ${mailbox}`);
}

/** E-mail sign-in against a server started by `startServer` in `directory`. */
export async function signIn(api: VelmoraApi, directory: string, email: string): Promise<AuthAccount> {
  await api.sendEmailCode(email, true);
  const answer = await api.emailLogin(email, await readSignInCode(directory, email));
  if (!answer?.token || !answer.user) throw new Error(`sign-in of ${email} gave no token`);
  return { token: answer.token, user: answer.user };
}
