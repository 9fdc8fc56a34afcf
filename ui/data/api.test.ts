import { describe, expect, it } from "vitest";
import {
  APP_VERSION_CODE,
  ApiError,
  VelmoraApi,
  assembleFullDownload,
  browserPlatform,
  fetchTransport,
  hostTransport,
  normalizeApiBase,
  relayErrorStatus,
  versionCodeFromName,
  type ApiTransport,
  type RequestOptions,
} from "./api";

describe("identity", () => {
  it.each([
    ["1.17.0", "11700"],
    ["1.2.3", "10203"],
    ["1", "10000"],
    ["1.x.3", "10003"],
    ["2.0.1-beta", "20000"],
    ["", "0"],
    ["99999999999999999999.0.0", "999999999999999999990000"],
  ])("version %j has code %s", (name, code) => {
    expect(versionCodeFromName(name)).toBe(code);
  });

  it("sends the code of this build", () => {
    expect(APP_VERSION_CODE).toBe("11700");
  });

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["Mozilla/5.0 (X11; CrOS aarch64)", "web"],
  ])("user agent %j is platform %s", (agent, platform) => {
    expect(browserPlatform(agent)).toBe(platform);
  });
});

describe("normalizeApiBase", () => {
  it.each([
    ["  https://api.example.com  ", "https://api.example.com/"],
    ["https://api.example.com/v1/", "https://api.example.com/v1/"],
    ["", "https://default.example/"],
    ["   ", "https://default.example/"],
    [null, "https://default.example/"],
  ])("%j becomes %j", (value, expected) => {
    expect(normalizeApiBase(value, "https://default.example")).toBe(expected);
  });
});

type Call = { cmd: string; args: Record<string, unknown> };

function fakeInvoke(reply: (call: Call) => unknown) {
  const calls: Call[] = [];
  const call = async (cmd: string, args: Record<string, unknown>) => {
    calls.push({ cmd, args });
    return reply({ cmd, args });
  };
  return { calls, call };
}

describe("through the host relay", () => {
  it("hands the request over without token or body when none is given", async () => {
    const host = fakeInvoke(() => ({ success: true, message: "", data: { value: 1 } }));
    await expect(hostTransport(host.call)("https://s/", "api/x", { token: "" })).resolves.toEqual({ value: 1 });
    expect(host.calls).toEqual([{ cmd: "api_request", args: { input: { baseUrl: "https://s/", path: "api/x", method: "GET" } } }]);
  });

  it("passes token, method and body", async () => {
    const host = fakeInvoke(() => ({ success: true, data: null }));
    await hostTransport(host.call)("https://s/", "api/y", { method: "POST", token: "t", body: {} });
    expect(host.calls[0].args.input).toEqual({ baseUrl: "https://s/", path: "api/y", method: "POST", token: "t", body: {} });
  });

  it.each([
    ["网络请求失败: Could not connect", "网络请求失败: Could not connect", 0],
    ["", "网络请求失败", 0],
    ["登录已失效 (401)", "登录已失效 (401)", 401],
    ["请求失败 (401)", "请求失败 (401)", 401],
    ["请求失败 (403)", "请求失败 (403)", 0],
    ["响应解析失败: parse error at (401)", "响应解析失败: parse error at (401)", 0],
  ])("a rejection %j becomes ApiError %j with status %i", async (text, message, status) => {
    const host = fakeInvoke(() => Promise.reject(text));
    const failure = await hostTransport(host.call)("https://s/", "api/x", {}).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message, status });
  });

  it("reads an Error rejection by its message", async () => {
    const host = fakeInvoke(() => Promise.reject(new Error("x (401)")));
    await expect(hostTransport(host.call)("https://s/", "p", {})).rejects.toMatchObject({ status: 401 });
  });

  it.each([
    [{ success: false, message: "验证码错误" }, "验证码错误"],
    [{ success: false, message: "" }, "请求失败"],
    [{ data: 1 }, "请求失败"],
    [null, "请求失败"],
  ])("an unsuccessful envelope %j fails with %j and status 0", async (answer, message) => {
    const host = fakeInvoke(() => answer);
    await expect(hostTransport(host.call)("https://s/", "p", {})).rejects.toMatchObject({ message, status: 0 });
  });

  it("tells the relay's own failures apart from a 401 answer", () => {
    expect(relayErrorStatus("令牌无效 (401)")).toBe(401);
    expect(relayErrorStatus("网络请求失败: timeout (401)")).toBe(0);
    expect(relayErrorStatus("(4010)")).toBe(0);
  });
});

interface FetchCall {
  url: string;
  init: { method: string; headers: Record<string, string>; body?: string };
}

function fakeFetch(status: number, text: string | (() => Promise<string>)) {
  const calls: FetchCall[] = [];
  const fetchFn = async (url: string, init: FetchCall["init"]) => {
    calls.push({ url, init });
    return {
      ok: status >= 200 && status < 300,
      status,
      text: typeof text === "string" ? async () => text : text,
    };
  };
  return { calls, fetchFn };
}

describe("with fetch in a browser", () => {
  it("sends the identity headers, the bearer token and the JSON body", async () => {
    const server = fakeFetch(200, JSON.stringify({ success: true, data: { ok: 1 } }));
    const data = await fetchTransport(server.fetchFn)("https://s/base/", "api/sync/upload", {
      method: "POST",
      token: "tok",
      body: { todos: [] },
    });
    expect(data).toEqual({ ok: 1 });
    const [{ url, init }] = server.calls;
    expect(url).toBe("https://s/base/api/sync/upload");
    expect(init.method).toBe("POST");
    expect(init.body).toBe('{"todos":[]}');
    expect(init.headers).toMatchObject({
      Accept: "application/json",
      "X-App-Version-Name": "1.17.0",
      "X-App-Version-Code": "11700",
      "X-App-Channel": "official",
      Authorization: "Bearer tok",
      "Content-Type": "application/json",
    });
    expect(init.headers["X-App-Platform"]).toMatch(/^(macos|windows|linux|web)$/);
  });

  it("resolves a path with a leading slash like one without, and sends no token or body when none is given", async () => {
    const server = fakeFetch(200, JSON.stringify({ success: true, data: null }));
    const transport = fetchTransport(server.fetchFn);
    await transport("https://s/base/", "/api/auth/refresh-token", {});
    await transport("https://s/base/", "api/auth/refresh-token", { token: "" });
    expect(server.calls.map((call) => call.url)).toEqual([
      "https://s/base/api/auth/refresh-token",
      "https://s/base/api/auth/refresh-token",
    ]);
    for (const { init } of server.calls) {
      expect(init.method).toBe("GET");
      expect(init.body).toBeUndefined();
      expect(init.headers.Authorization).toBeUndefined();
      expect(init.headers["Content-Type"]).toBeUndefined();
    }
  });

  it.each([
    [200, "<html>oops</html>", "请求失败 (200)", 200],
    [502, "<html>Bad Gateway</html>", "请求失败 (502)", 502],
    [401, JSON.stringify({ success: false, message: "登录已过期" }), "登录已过期", 401],
    [404, JSON.stringify({ success: false }), "请求失败 (404)", 404],
    [200, JSON.stringify({ success: false, message: "" }), "请求失败 (200)", 200],
    [500, JSON.stringify({ success: true, data: 1 }), "请求失败 (500)", 500],
  ])("status %i with %j fails with %j", async (status, text, message, errorStatus) => {
    const server = fakeFetch(status, text);
    await expect(fetchTransport(server.fetchFn)("https://s/", "api/x", {})).rejects.toMatchObject({
      name: "ApiError",
      message,
      status: errorStatus,
    });
  });

  it("turns a network failure into an ApiError with status 0", async () => {
    const fetchFn = async () => {
      throw new TypeError("Failed to fetch");
    };
    await expect(fetchTransport(fetchFn)("https://s/", "api/x", {})).rejects.toMatchObject({
      message: "网络请求失败: Failed to fetch",
      status: 0,
    });
  });
});

function recordingApi(reply: (path: string, options: RequestOptions) => unknown = () => null) {
  const requests: { baseUrl: string; path: string; options: RequestOptions }[] = [];
  const transport: ApiTransport = async (baseUrl, path, options) => {
    requests.push({ baseUrl, path, options });
    return reply(path, options);
  };
  return { api: new VelmoraApi("https://s", transport), requests };
}

describe("endpoints", () => {
  it.each<[string, (api: VelmoraApi) => Promise<unknown>, string, RequestOptions]>([
    ["sendEmailCode", (api) => api.sendEmailCode("a@b.c"), "api/auth/send-email-code", { method: "POST", body: { email: "a@b.c", force_send: false } }],
    ["sendEmailCode forced", (api) => api.sendEmailCode("a@b.c", true), "api/auth/send-email-code", { method: "POST", body: { email: "a@b.c", force_send: true } }],
    ["emailLogin", (api) => api.emailLogin("a@b.c", "123456"), "api/auth/email-login", { method: "POST", body: { email: "a@b.c", code: "123456" } }],
    ["createWeChatQrSession", (api) => api.createWeChatQrSession(), "api/auth/wechat-qr/sessions", { method: "POST" }],
    ["getWeChatQrSession", (api) => api.getWeChatQrSession("s1"), "api/auth/wechat-qr/status", { method: "POST", body: { session_id: "s1" } }],
    ["downloadDomain sync", (api) => api.downloadDomain("t", "sync"), "api/sync/download", { token: "t" }],
    ["downloadDomain with cursor", (api) => api.downloadDomain("t", "sync", 1700000000000), "api/sync/download?last_sync_time=1700000000000", { token: "t" }],
    ["downloadDomain goal", (api) => api.downloadDomain("t", "goal", "a b"), "api/goal/sync-download?last_sync_time=a%20b", { token: "t" }],
    ["uploadSync", (api) => api.uploadSync("t", { todos: [{ id: "1" }] }), "api/sync/upload", { method: "POST", token: "t", body: { focus_items: [], focus_sessions: [], focus_point_records: [], todos: [{ id: "1" }] } }],
    ["updateTodo", (api) => api.updateTodo("t", { id: "2" }), "api/sync/upload", { method: "POST", token: "t", body: { focus_items: [], focus_sessions: [], focus_point_records: [], todos: [{ id: "2" }] } }],
    ["uploadGoalData", (api) => api.uploadGoalData("t", { plans: [{ id: "p" }] }), "api/goal/sync-upload", { method: "POST", token: "t", body: { goals: [], plan_groups: [], plans: [{ id: "p" }], plan_completion_records: [] } }],
    ["uploadCountdowns", (api) => api.uploadCountdowns("t", [{ id: "c" }]), "api/countdown/sync-upload", { method: "POST", token: "t", body: { countdowns: [{ id: "c" }] } }],
    ["uploadWaterData", (api) => api.uploadWaterData("t", { water_records: [{ id: "w" }] }), "api/water/sync-upload", { method: "POST", token: "t", body: { water_goals: [], water_records: [{ id: "w" }] } }],
    ["uploadWeightData", (api) => api.uploadWeightData("t", {}), "api/weight/sync-upload", { method: "POST", token: "t", body: { weight_goals: [], weight_records: [] } }],
  ])("%s", async (_name, call, path, options) => {
    const { api, requests } = recordingApi();
    await call(api);
    expect(requests).toEqual([{ baseUrl: "https://s/", path, options }]);
  });

  it("builds the update check query in order and URL-encoded", async () => {
    const { api, requests } = recordingApi();
    await api.checkDesktopUpdate({ currentVersionName: "1.17.0", platform: "linux", arch: "x86 64&" });
    expect(requests[0].path).toBe(
      "api/app-update/check?client=desktop&current_version_name=1.17.0&platform=linux&arch=x86%2064%26&channel=official",
    );
    expect(requests[0].options).toEqual({});
  });

  it("normalises the base URL it is given", () => {
    const { api } = recordingApi();
    api.setBaseUrl(" https://other.example ");
    expect(api.getBaseUrl()).toBe("https://other.example/");
  });
});

describe("full download", () => {
  const answers: Record<string, unknown> = {
    "api/sync/download": {
      focus_items: [{ id: "f" }],
      event_records: [{ id: "e" }],
      task_lists: [{ id: "from-sync" }],
      todos: [{ id: "todo-from-sync" }],
      sync_time: 42,
      last_sync_timestamp: 1000,
      extra_marker: "kept",
    },
    "api/task/sync-download": { task_items: [{ id: "ti" }], last_sync_timestamp: 5 },
    "api/todo/sync-download": { todos: [{ id: "t" }], todo_groups: [{ id: "g" }], last_sync_timestamp: 6 },
    "api/goal/sync-download": { goals: [{ id: "goal" }], plans: [{ id: "plan" }], last_sync_timestamp: 7 },
    "api/water/sync-download": { water_records: [{ id: "w" }] },
    "api/weight/sync-download": { weight_goals: [{ id: "wg" }] },
    "api/countdown/sync-download": { countdowns: [{ id: "c" }] },
  };

  function api(failing: string[] = []) {
    return recordingApi((path) => {
      if (failing.includes(path)) throw new ApiError("服务不可用", 503);
      return answers[path];
    });
  }

  it("starts all seven downloads without cursors and assembles one document", async () => {
    const { api: client, requests } = api();
    const document = await client.downloadAll("tok");
    expect(requests.map((request) => request.path).sort()).toEqual(Object.keys(answers).sort());
    expect(requests.every((request) => request.options.token === "tok")).toBe(true);
    expect(document).toMatchObject({
      focus_items: [{ id: "f" }],
      event_records: [{ id: "e" }],
      task_lists: [{ id: "from-sync" }],
      task_items: [{ id: "ti" }],
      todos: [{ id: "t" }],
      todo_groups: [{ id: "g" }],
      todo_execution_records: [],
      goals: [{ id: "goal" }],
      plans: [{ id: "plan" }],
      plan_groups: [],
      countdowns: [{ id: "c" }],
      water_records: [{ id: "w" }],
      weight_goals: [{ id: "wg" }],
      sync_time: 42,
      last_sync_timestamp: 1000,
      extra_marker: "kept",
    });
  });

  it("counts a failing goal download as empty and reports it", async () => {
    const { api: client } = api(["api/goal/sync-download"]);
    const { data, failures } = await client.downloadAllDomains("tok");
    expect(data.goals).toEqual([]);
    expect(data.plans).toEqual([]);
    expect(data.todos).toEqual([{ id: "t" }]);
    expect(failures.map((failure) => failure.domain)).toEqual(["goal"]);
  });

  it.each(["api/todo/sync-download", "api/sync/download"])("fails as a whole when %s fails", async (path) => {
    const { api: client } = api([path]);
    await expect(client.downloadAll("tok")).rejects.toMatchObject({ message: "服务不可用", status: 503 });
  });

  it("falls back to the sync answer only for collections the task and todo answers lack", () => {
    const document = assembleFullDownload({
      sync: { task_items: [{ id: "s" }], todo_execution_records: [{ id: "x" }] },
      task: { task_items: [{ id: "t" }] },
      todo: {},
    });
    expect(document.task_items).toEqual([{ id: "t" }]);
    expect(document.todo_execution_records).toEqual([{ id: "x" }]);
    expect(document.last_sync_timestamp).toBeNull();
    expect("sync_time" in document).toBe(false);
  });
});
