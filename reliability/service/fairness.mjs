// One account sending many uploads of a great many members must not slow another account's
// download past three times its unloaded time; and reading an upload must grow with its size,
// not with its square.
import { get, post } from "./service.mjs";

const kSlowdownBound = 3;
const kStart = 1_750_000_000_000;

function wideUpload(members) {
  const parts = [`{"todos":[{"id":"wide-${members}","updated_at":${kStart}`];
  for (let i = 0; i < members; i += 1) parts.push(`,"k${i}":${i}`);
  parts.push("}]}");
  return parts.join("");
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timedMs(work) {
  const started = performance.now();
  await work();
  return performance.now() - started;
}

async function downloadTimes(service, token, count) {
  const times = [];
  for (let i = 0; i < count; i += 1) {
    times.push(
      await timedMs(async () => {
        const answer = await get(service, "/api/todo/sync-download", token);
        if (answer.status !== 200) throw new Error(`download answered ${answer.status}`);
      }),
    );
  }
  return times;
}

export async function fairnessChecks(service, heavyToken, readerToken, { short }) {
  const rows = [];
  const todos = Array.from({ length: 2000 }, (_, i) => ({ id: `t${i}`, title: `task ${i}`, updated_at: kStart }));
  await post(service, "/api/sync/upload", { todos }, readerToken);

  // Doubling the members of one upload: the time should roughly double, not quadruple. The
  // two sizes are sent in turn and each keeps its best time, so a moment when the machine is
  // busy with other work falls on both alike; the first send of each stores its record, the
  // repeats are read and found stale.
  const small = short ? 40_000 : 80_000;
  const bodies = [wideUpload(small), wideUpload(2 * small)];
  const times = [Infinity, Infinity];
  for (let i = 0; i < 7; i += 1) {
    for (const [size, body] of bodies.entries()) {
      times[size] = Math.min(times[size], await timedMs(() => post(service, "/api/sync/upload", body, heavyToken)));
    }
  }
  const growth = times[1] / times[0];
  rows.push({
    name: `upload of ${small} then ${2 * small} members`,
    figure: `${times[0].toFixed(0)} ms then ${times[1].toFixed(0)} ms: x${growth.toFixed(2)}`,
    ok: growth < 3,
  });

  const samples = short ? 15 : 40;
  const unloaded = median(await downloadTimes(service, readerToken, samples));
  const heavy = wideUpload(200_000);
  let sending = true;
  let uploads = 0;
  const senders = Array.from({ length: 8 }, async () => {
    while (sending) {
      await post(service, "/api/sync/upload", heavy, heavyToken);
      uploads += 1;
    }
  });
  await new Promise((settle) => setTimeout(settle, 300)); // let the uploads take their places
  const loaded = median(await downloadTimes(service, readerToken, samples));
  sending = false;
  await Promise.all(senders);
  const slowdown = loaded / unloaded;
  rows.push({
    name: `another user's download while 8 uploads of 200000 members run`,
    figure: `${unloaded.toFixed(1)} ms unloaded, ${loaded.toFixed(1)} ms loaded: x${slowdown.toFixed(2)} (${uploads} uploads of ${(heavy.length / 2 ** 20).toFixed(1)} MiB)`,
    ok: slowdown <= kSlowdownBound,
  });
  return rows;
}
