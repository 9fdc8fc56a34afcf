// A full sync of the heavy-user document from a local reference service into an empty client,
// against a baseline measured in the same run: the same seven downloads fetched at once and their
// bodies parsed, and nothing else (the least any full sync has to do).
//
//   cd ui && npx tsx ../bench/ui/fullSync.ts [--server PATH] [--scale 1] [--runs 5]
//
// The server binary is --server, else $VELMORA_SERVER_BINARY, else build/velmora-server.

import { mkdtempSync, rmSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { userStorageId } from "../../ui/data/account";
import { SYNC_DOMAINS } from "../../ui/data/syncContract";
import { VelmoraApi } from "../../ui/data/api";
import { downloadPath } from "../../ui/data/downloads";
import { fetchTransport, identityHeaders } from "../../ui/data/transport";
import { SYNC_ARRAY_KEYS, type EntityRecord, type SyncData } from "../../ui/model/entities";
import { createBrowserLocalStore } from "../../ui/data/localStore";
import { signIn, startServer } from "../../ui/data/referenceServer";
import { createEmptySyncData } from "../../ui/data/syncDocument";
import { runSync, type SyncHost } from "../../ui/data/syncEngine";
import { uploadCollections } from "../../ui/data/uploadRouting";
import { createMemoryStorage } from "../../ui/data/webStorage";
import { argument, bestOfAsync, countArgument, numberArgument } from "./harness";
import { generateHeavyDocument, recordCount } from "./heavyDocument";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const binary = argument("--server") ?? process.env.VELMORA_SERVER_BINARY ?? join(root, "build/velmora-server");
const scale = numberArgument("--scale", 1);
const runs = countArgument("--runs", 5);
const UPLOAD_BATCH = 10_000;

interface PlainResponse {
  ok: boolean;
  status: number;
  text(): Promise<string>;
}

/**
 * One fresh connection per request, as the desktop relay makes them, and no compression, so the
 * figure is about the client and not about keep-alive reuse or gzip on a loopback link. Both the
 * sync and the baseline go through it.
 */
function plainFetch(url: string, init: { method: string; headers: Record<string, string>; body?: string }): Promise<PlainResponse> {
  return new Promise((resolveResponse, reject) => {
    const outgoing = httpRequest(url, { method: init.method, headers: init.headers, agent: false }, (incoming) => {
      const chunks: Buffer[] = [];
      incoming.on("data", (chunk: Buffer) => chunks.push(chunk));
      incoming.on("error", reject);
      incoming.on("end", () => {
        const status = incoming.statusCode ?? 0;
        const body = Buffer.concat(chunks).toString("utf8");
        resolveResponse({ ok: status >= 200 && status < 300, status, text: async () => body });
      });
    });
    outgoing.on("error", reject);
    outgoing.end(init.body);
  });
}

/** A full run into a client that has nothing yet: no snapshot, no cursors, an empty document. */
async function fullSync(api: VelmoraApi, token: string, userId: string): Promise<number> {
  const storage = createMemoryStorage();
  let data: SyncData = createEmptySyncData();
  const messages: string[] = [];
  const host: SyncHost = {
    api,
    store: createBrowserLocalStore(() => storage),
    cursorStorage: storage,
    session: () => ({ token, userId }),
    generation: () => 1,
    data: () => data,
    install: (update) => void (data = update(data)),
    setLoading: () => {},
    showMessage: (text) => void messages.push(text),
    expireSession: () => {},
  };
  const outcome = await runSync(host, { mode: "full" });
  if (outcome.status !== "synced" || outcome.failedDomains.length > 0) {
    throw new Error(`full sync failed: ${messages.join("; ")}`);
  }
  return recordCount(data);
}

/** The baseline: the same seven requests at once, each body read and parsed. */
async function downloadAndParse(base: string, token: string): Promise<number> {
  const bodies = await Promise.all(
    SYNC_DOMAINS.map(async (domain) => {
      const response = await plainFetch(new URL(downloadPath(domain), base).toString(), {
        method: "GET",
        headers: { ...identityHeaders(), Authorization: `Bearer ${token}` },
      });
      return JSON.parse(await response.text()) as { data: Record<string, unknown[]> };
    }),
  );
  let records = 0;
  for (const body of bodies) {
    for (const key of SYNC_ARRAY_KEYS) records += body.data[key]?.length ?? 0;
  }
  return records;
}

async function main(): Promise<void> {
  // Generated before the server starts: an idle connection left open during the generation
  // would be closed by the server's keep-alive limit just as the first upload reuses it.
  const began = performance.now();
  const document = generateHeavyDocument({ seed: 1, scale });
  const directory = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const server = await startServer(binary, directory);
  try {
    const api = new VelmoraApi(server.base, fetchTransport(plainFetch));
    const account = await signIn(api, directory, "bench@example.com");
    for (const key of SYNC_ARRAY_KEYS) {
      const records = document[key] as EntityRecord[];
      for (let start = 0; start < records.length; start += UPLOAD_BATCH) {
        await uploadCollections(api, account.token, { [key]: records.slice(start, start + UPLOAD_BATCH) });
      }
    }
    console.log(
      `heavy document: ${recordCount(document)} records, generated and uploaded in ` +
        `${((performance.now() - began) / 1000).toFixed(1)} s; best of ${runs} runs`,
    );

    const userId = userStorageId(account.user);
    const base = await bestOfAsync(runs, () => downloadAndParse(server.base, account.token));
    const ours = await bestOfAsync(runs, () => fullSync(api, account.token, userId));
    const figure = (ms: number) => ms.toFixed(0).padStart(6);
    console.log(`baseline: download and parse  ${figure(base.wallMs)} ms (cpu ${figure(base.cpuMs)})  ${base.result} records received`);
    console.log(`full sync into an empty client ${figure(ours.wallMs)} ms (cpu ${figure(ours.cpuMs)})  ${ours.result} records in the document`);
    console.log(
      `ratio ${(ours.wallMs / base.wallMs).toFixed(2)}x (cpu ${(ours.cpuMs / base.cpuMs).toFixed(2)}x)`,
    );
  } finally {
    await server.stop();
    rmSync(directory, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
