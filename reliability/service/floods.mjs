// Bodies far past the size limit, compressed and chunked: each must be answered 413 (signed in)
// or 401 (not), without the service's memory rising by more than a small bound.
import { once } from "node:events";
import { createGzip } from "node:zlib";
import { memoryOf, resetPeak } from "./service.mjs";
import { chunkedPieces, onePiece, rawRequest } from "./rawHttp.mjs";

const kPeakBoundMb = 100;

async function gzipOfSpaces(megabytes) {
  const gzip = createGzip({ level: 9 });
  const parts = [];
  gzip.on("data", (part) => parts.push(part));
  const block = Buffer.alloc(1 << 20, 0x20);
  for (let i = 0; i < megabytes; i += 1) {
    if (!gzip.write(block)) await once(gzip, "drain");
  }
  gzip.end();
  await once(gzip, "end");
  return Buffer.concat(parts);
}

function uploadHead(port, token, headers) {
  const lines = [`POST /api/sync/upload HTTP/1.1`, `Host: 127.0.0.1:${port}`, "Content-Type: application/json", ...headers];
  if (token) lines.push(`Authorization: Bearer ${token}`);
  return lines.join("\r\n");
}

/** Each flood with and without a token; a result row per flood. */
export async function floodChecks(service, token, { short }) {
  const bombMb = short ? 256 : 1024;
  const floodMb = short ? 64 : 100;
  const bomb = await gzipOfSpaces(bombMb);
  const floods = [
    {
      name: `gzip bomb (${(bomb.length / 2 ** 20).toFixed(1)} MiB holding ${bombMb} MiB)`,
      head: [`Content-Encoding: gzip`, `Content-Length: ${bomb.length}`],
      body: () => onePiece(bomb),
    },
    {
      name: `chunked flood (${floodMb} MiB)`,
      head: ["Transfer-Encoding: chunked"],
      body: () => chunkedPieces(Buffer.alloc(1 << 20, 0x20), floodMb),
    },
  ];
  const rows = [];
  for (const flood of floods) {
    for (const [who, bearer, expected] of [
      ["no token", null, 401],
      ["signed in", token, 413],
    ]) {
      const idle = memoryOf(service.pid).rssMb;
      resetPeak(service.pid);
      const started = performance.now();
      const answer = await rawRequest(service.port, uploadHead(service.port, bearer, flood.head), flood.body());
      const seconds = (performance.now() - started) / 1000;
      const { peakMb, rssMb } = memoryOf(service.pid);
      const rise = peakMb - idle;
      rows.push({
        name: `${flood.name}, ${who}`,
        figure: `${answer.status} in ${seconds.toFixed(2)} s, peak ${rise.toFixed(1)} MB above idle (${idle.toFixed(0)} MB), after ${(rssMb - idle).toFixed(1)} MB`,
        ok: answer.status === expected && rise < kPeakBoundMb,
      });
    }
  }
  return rows;
}
