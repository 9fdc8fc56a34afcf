import { invoke, isDesktopRuntime } from "../host/runtime";
import { isPlainObject } from "../model/json";
import { ApiError } from "./apiError";
import { APP_CHANNEL, APP_PLATFORM, APP_VERSION_CODE, APP_VERSION_NAME } from "./appIdentity";

// One request to the service. Inside the desktop host every request goes through the host's relay
// (which adds the identification headers itself and reaches only the configured service); in a
// plain browser it is a fetch with the same headers.

export interface RequestOptions {
  /** "GET" when not given. */
  method?: string;
  /** The bearer token; sent only when not empty. */
  token?: string | null;
  /** JSON body; nothing is sent when undefined. */
  body?: unknown;
}

/** Performs one request and returns the envelope's `data`, or throws an `ApiError`. */
export type ApiTransport = (baseUrl: string, path: string, options: RequestOptions) => Promise<unknown>;

type InvokeFn = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

const RELAY_PREFIXES = ["网络请求失败:", "响应解析失败:", "网络客户端初始化失败:"];

/**
 * The relay reports a refused request as "<message> (<status>)" and gives no status of its own.
 * An expired sign-in must still sign the user out on the desktop, so that one status is read back
 * from the text; the relay's own failures (network, parsing) carry a prefix and are never it.
 */
export function relayErrorStatus(text: string): number {
  if (RELAY_PREFIXES.some((prefix) => text.startsWith(prefix))) return 0;
  return /\(401\)\s*$/.test(text) ? 401 : 0;
}

function rejectionText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return error === undefined || error === null ? "" : String(error);
}

/** Through the host's `api_request` command. */
export function hostTransport(call: InvokeFn = invoke): ApiTransport {
  return async (baseUrl, path, options) => {
    const input: Record<string, unknown> = { baseUrl, path, method: options.method ?? "GET" };
    if (options.token) input.token = options.token;
    if (options.body !== undefined) input.body = options.body;
    let answer: unknown;
    try {
      answer = await call("api_request", { input });
    } catch (error) {
      const text = rejectionText(error);
      throw new ApiError(text.trim() === "" ? "网络请求失败" : text, relayErrorStatus(text));
    }
    if (!isPlainObject(answer) || answer.success !== true) {
      const message = isPlainObject(answer) && typeof answer.message === "string" ? answer.message : "";
      throw new ApiError(message === "" ? "请求失败" : message, 0);
    }
    return answer.data;
  };
}

/** The identification headers a browser sends with every request. */
export function identityHeaders(): Record<string, string> {
  return {
    Accept: "application/json",
    "X-App-Version-Name": APP_VERSION_NAME,
    "X-App-Version-Code": APP_VERSION_CODE,
    "X-App-Channel": APP_CHANNEL,
    "X-App-Platform": APP_PLATFORM,
  };
}

type FetchFn = (url: string, init: { method: string; headers: Record<string, string>; body?: string }) => Promise<{
  ok: boolean;
  status: number;
  text(): Promise<string>;
}>;

/** With the platform's fetch, as a plain browser does. */
export function fetchTransport(fetchFn: FetchFn = (url, init) => globalThis.fetch(url, init)): ApiTransport {
  return async (baseUrl, path, options) => {
    const headers = identityHeaders();
    if (options.token) headers.Authorization = `Bearer ${options.token}`;
    const init: { method: string; headers: Record<string, string>; body?: string } = {
      method: options.method ?? "GET",
      headers,
    };
    if (options.body !== undefined) {
      headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(options.body);
    }
    let response: Awaited<ReturnType<FetchFn>>;
    try {
      const url = new URL(path.startsWith("/") ? path.slice(1) : path, baseUrl).toString();
      response = await fetchFn(url, init);
    } catch (error) {
      const cause = rejectionText(error);
      throw new ApiError(cause === "" ? "网络请求失败" : `网络请求失败: ${cause}`, 0);
    }
    let answer: unknown = null;
    try {
      answer = JSON.parse(await response.text());
    } catch {
      answer = null; // not JSON: no answer at all
    }
    if (!response.ok || !isPlainObject(answer) || answer.success !== true) {
      const message = isPlainObject(answer) && typeof answer.message === "string" ? answer.message : "";
      throw new ApiError(message === "" ? `请求失败 (${response.status})` : message, response.status);
    }
    return answer.data;
  };
}

/** Chooses the path per call, so a client made before the host answered still uses the host. */
export function runtimeTransport(): ApiTransport {
  const host = hostTransport();
  const browser = fetchTransport();
  return (baseUrl, path, options) => (isDesktopRuntime() ? host : browser)(baseUrl, path, options);
}
