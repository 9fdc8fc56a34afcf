// A private X display with a window manager (focus events need one) and a compositor
// (the tray panel is transparent), torn down with the test process.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

function freeDisplayNumber() {
  for (let n = 90 + (process.pid % 50); n < 400; n += 1) {
    if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
  throw new Error("no free X display number");
}

export async function startDisplay({ width = 1600, height = 1000 } = {}) {
  const number = freeDisplayNumber();
  const display = `:${number}`;
  const children = [];
  const xvfb = spawn("Xvfb", [display, "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], {
    stdio: "ignore",
  });
  children.push(xvfb);
  for (let i = 0; i < 100 && !existsSync(`/tmp/.X11-unix/X${number}`); i += 1) await sleep(50);
  const env = { ...process.env, DISPLAY: display };
  for (const [command, args] of [
    ["openbox", []],
    ["xcompmgr", []],
  ]) {
    children.push(spawn(command, args, { stdio: "ignore", env }));
  }
  await sleep(300);
  return {
    display,
    env,
    async stop() {
      for (const child of children.reverse()) child.kill("SIGTERM");
      await sleep(100);
    },
  };
}
