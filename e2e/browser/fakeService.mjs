// A stand-in for the service's HTTP API inside the browser tests: it answers the sign-in and
// sync requests the UI sends, keeps what the UI uploads, and lets a test look at both.
// Answers use the service envelope {success, message, data}.

const EMPTY_COLLECTIONS = {
  focus_items: [],
  focus_sessions: [],
  focus_point_records: [],
  task_lists: [],
  task_items: [],
  event_records: [],
  todos: [],
  todo_groups: [],
  todo_execution_records: [],
};

export function createFakeService({ code = "246810", user, document = {} }) {
  const records = { ...EMPTY_COLLECTIONS, ...structuredClone(document) };
  const requests = [];
  const uploads = [];
  const token = "fake-token-for-tests";

  const ok = (data) => ({ success: true, message: "", data });
  const fail = (message) => ({ success: false, message, data: null });

  function upsert(key, incoming) {
    const list = records[key] ?? (records[key] = []);
    for (const record of incoming ?? []) {
      const index = list.findIndex((stored) => stored.id === record.id);
      if (index >= 0) list[index] = record;
      else list.push(record);
    }
  }

  function answer(method, path, body, headers) {
    requests.push({ method, path, body });
    if (path === "api/auth/send-email-code") return ok({ is_new_email: false });
    if (path === "api/auth/email-login") {
      return body?.code === code ? ok({ token, user: { ...user, email: body.email } }) : fail("验证码错误");
    }
    if (headers.authorization !== `Bearer ${token}`) return fail("请先登录");
    // Every download answers with the whole document; the client takes what each domain owns
    // and merges by id, so the overlap is harmless.
    if (path === "api/sync/download" || /^api\/[a-z]+\/sync-download$/.test(path)) {
      return ok({ ...records, sync_time: Date.now(), last_sync_timestamp: Date.now() });
    }
    if (path === "api/sync/upload" || /^api\/[a-z]+\/sync-upload$/.test(path)) {
      uploads.push({ path, body });
      for (const [key, value] of Object.entries(body ?? {})) if (Array.isArray(value)) upsert(key, value);
      return ok(null);
    }
    return fail(`未知接口 ${path}`);
  }

  return {
    code,
    requests,
    uploads,
    records,
    /** Installs the service on a Playwright page for every request under "/api/". */
    async install(page) {
      await page.route("**/api/**", async (route) => {
        const request = route.request();
        const url = new URL(request.url());
        const path = url.pathname.replace(/^\//, "");
        const raw = request.postData();
        const body = raw ? JSON.parse(raw) : null;
        const result = answer(request.method(), path, body, await request.allHeaders());
        await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(result) });
      });
    },
  };
}
