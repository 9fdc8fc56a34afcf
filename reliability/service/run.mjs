#!/usr/bin/env node
// The hostile-client suite: starts the built velmora-server on loopback with a fresh database,
// plays each fault clients have shown against it and prints the figures. Exits 1 when any check
// fails. `--short` (or VELMORA_HOSTILE_SHORT=1) runs smaller floods and fewer samples, for the
// test command.
//
//   node reliability/service/run.mjs [--short]
import { carelessClientChecks } from "./carelessClients.mjs";
import { fairnessChecks } from "./fairness.mjs";
import { floodChecks } from "./floods.mjs";
import { signIn, startService } from "./service.mjs";

const short = process.argv.includes("--short") || process.env.VELMORA_HOSTILE_SHORT === "1";
const service = await startService();
let failed = 0;
try {
  const alice = await signIn(service, "alice@example.com");
  const bob = await signIn(service, "bob@example.com");
  const groups = [
    ["body limits", () => floodChecks(service, alice, { short })],
    ["fairness", () => fairnessChecks(service, alice, bob, { short })],
    ["careless clients", () => carelessClientChecks(service, bob, alice)],
  ];
  for (const [group, run] of groups) {
    console.log(`== ${group}`);
    for (const row of await run()) {
      if (!row.ok) failed += 1;
      console.log(`${row.ok ? "ok  " : "FAIL"} ${row.name}: ${row.figure}`);
    }
  }
} finally {
  await service.stop();
}
console.log(failed === 0 ? "hostile clients: all checks held" : `hostile clients: ${failed} checks failed`);
process.exit(failed === 0 ? 0 : 1);
