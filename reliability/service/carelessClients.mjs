// Faults of careless and hostile clients that are small to show: a record's time that is not a
// time, control characters in a token, a stranger acting on someone's QR sign-in, and the wait
// between codes lifted by a lock-out.
import { codesMailedTo, get, post } from "./service.mjs";
import { rawRequest } from "./rawHttp.mjs";

const kStart = 1_750_000_000_000;

async function storedName(service, token, id) {
  const answer = await get(service, "/api/todo/sync-download", token);
  return answer.envelope.data.todos.find((todo) => todo.id === id)?.name;
}

async function badTimesNeverOverwrite(service, token) {
  await post(service, "/api/sync/upload", { todos: [{ id: "kept", name: "stored", updated_at: kStart }] }, token);
  const careless = [["ISO date", "2026-01-01T00:00:00Z"], ["numeric text", String(kStart + 1)], ["null", null], ["true", true], ["-1", -1], ["object", {}], ["missing", undefined]];
  const overwrote = [];
  for (const [name, updatedAt] of careless) {
    const answer = await post(service, "/api/sync/upload", { todos: [{ id: "kept", name, updated_at: updatedAt }] }, token);
    const counts = answer.envelope.data;
    if (answer.status !== 200 || counts.stored !== 0 || counts.skipped !== 1) overwrote.push(name);
  }
  const name = await storedName(service, token, "kept");
  return {
    name: `${careless.length} uploads whose updated_at is not a time`,
    figure: overwrote.length === 0 && name === "stored" ? "all skipped, stored copy kept" : `counted as stored: ${overwrote.join(", ")}; stored name now ${name}`,
    ok: overwrote.length === 0 && name === "stored",
  };
}

async function controlCharactersInTokenRefused(service, token) {
  const ask = (bearer) =>
    rawRequest(service.port, [`GET /api/todo/sync-download HTTP/1.1`, `Host: 127.0.0.1`, `Authorization: Bearer ${bearer}`, "Connection: close"].join("\r\n"));
  const clean = (await ask(token)).status;
  const statuses = [];
  for (const junk of ["\0junk", "\x01junk", "\x7f"]) statuses.push((await ask(token + junk)).status);
  return {
    name: "a valid token followed by NUL, ^A or DEL",
    figure: `clean ${clean}; with junk ${statuses.join(", ")}`,
    ok: clean === 200 && statuses.every((status) => status === 400 || status === 401),
  };
}

async function strangerCannotDecideQr(service, ownerToken, strangerToken) {
  const created = await post(service, "/api/auth/wechat-qr/sessions", {});
  const { session_id: sessionId, confirm_url: confirmUrl } = created.envelope.data;
  const key = new URL(confirmUrl).searchParams.get("key");
  const scanned = await post(service, "/api/auth/wechat-qr/scan", { key }, ownerToken);
  const attempts = {
    "stranger cancel": (await post(service, "/api/auth/wechat-qr/cancel", { key }, strangerToken)).status,
    "stranger confirm": (await post(service, "/api/auth/wechat-qr/confirm", { key }, strangerToken)).status,
    "no-token cancel": (await post(service, "/api/auth/wechat-qr/cancel", { key })).status,
  };
  const poll = await post(service, "/api/auth/wechat-qr/status", { session_id: sessionId });
  const state = poll.envelope.data?.status;
  const refused = Object.values(attempts).every((status) => status === 401 || status === 403);
  return {
    name: "a stranger's cancel and confirm of a scanned QR sign-in",
    figure: `scan ${scanned.status}; ${Object.entries(attempts).map(([what, status]) => `${what} ${status}`).join(", ")}; session then ${state}`,
    ok: scanned.status === 200 && refused && state !== "failed" && !poll.envelope.data?.token,
  };
}

async function resendWaitSurvivesLockOut(service) {
  const email = "locked-out@example.com";
  const first = await post(service, "/api/auth/send-email-code", { email, force_send: true });
  const real = codesMailedTo(service, email).at(-1);
  const wrong = real === "000000" ? "111111" : "000000";
  const guesses = [];
  for (let i = 0; i < 6; i += 1) guesses.push((await post(service, "/api/auth/email-login", { email, code: wrong })).status);
  const again = await post(service, "/api/auth/send-email-code", { email, force_send: true });
  const mailed = codesMailedTo(service, email).length;
  return {
    name: "a new code asked for at once after a lock-out",
    figure: `first ${first.status}; guesses ${guesses.join(",")}; again ${again.status}; codes mailed ${mailed}`,
    ok: first.status === 200 && guesses.at(-1) !== 200 && again.status === 429 && mailed === 1,
  };
}

export async function carelessClientChecks(service, token, strangerToken) {
  return [
    await badTimesNeverOverwrite(service, token),
    await controlCharactersInTokenRefused(service, token),
    await strangerCannotDecideQr(service, token, strangerToken),
    await resendWaitSurvivesLockOut(service),
  ];
}
