import { describe, expect, it } from "vitest";
import { ApiError } from "./apiError";
import { fetchTransport, hostTransport, relayErrorStatus } from "./transport";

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
