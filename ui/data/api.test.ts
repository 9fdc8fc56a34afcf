import { describe, expect, it } from "vitest";
import { VelmoraApi } from "./api";
import { ApiError } from "./apiError";
import type { ApiTransport, RequestOptions } from "./transport";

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
});
