import { getApiBase, invoke, isDesktopRuntime } from "../host/runtime";
import type { AuthAccount } from "./account";
import type {
  Countdown,
  EntityRecord,
  Goal,
  Plan,
  PlanCompletionRecord,
  PlanGroup,
  SyncArrayKey,
  SyncData,
  Todo,
  WaterGoal,
  WaterRecord,
  WeightGoal,
  WeightRecord,
} from "../model/entities";
import { isPlainObject } from "../model/json";

// The one client of the service's HTTP API. Inside the desktop host every request goes through
// the host's relay (which adds the identification headers itself and reaches only the configured
// service); in a plain browser it is a fetch with the same headers.

export const APP_VERSION_NAME = "1.17.0";
export const APP_CHANNEL = "official";

/** major × 10000 + minor × 100 + patch as decimal text; a missing or non-numeric part is 0. */
export function versionCodeFromName(name: string): string {
  const text = String(name ?? "");
  const first = text.indexOf(".");
  const second = first < 0 ? -1 : text.indexOf(".", first + 1);
  const parts =
    first < 0
      ? [text]
      : second < 0
        ? [text.slice(0, first), text.slice(first + 1)]
        : [text.slice(0, first), text.slice(first + 1, second), text.slice(second + 1)];
  const [major, minor, patch] = [0, 1, 2].map((index) => {
    const part = (parts[index] ?? "").trim();
    return /^\d+$/.test(part) ? BigInt(part) : 0n;
  });
  return (major * 10000n + minor * 100n + patch).toString();
}

/** The platform named to the service by a browser, from its user-agent text. */
export function browserPlatform(userAgent: string): string {
  const agent = String(userAgent ?? "").toLowerCase();
  if (agent.includes("mac")) return "macos";
  if (agent.includes("win")) return "windows";
  if (agent.includes("linux")) return "linux";
  return "web";
}

export const APP_VERSION_CODE = versionCodeFromName(APP_VERSION_NAME);
export const APP_PLATFORM = browserPlatform(typeof navigator === "undefined" ? "" : navigator.userAgent);

/** Every failure of a service call: the text to show as it is, and the HTTP status (0: none). */
export class ApiError extends Error {
  readonly status: number;

  constructor(message: string, status = 0) {
    super(message);
    this.name = "ApiError";
    this.status = status;
  }
}

/** The failure's own message when it has one, else `fallback`. */
export function errorMessage(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() === "" ? fallback : message;
}

// ---- base URL -------------------------------------------------------------------------------

/** Where the reference service listens when it is started for development. */
const DEVELOPMENT_API_BASE = "http://127.0.0.1:8787/";

let hostApiBase: string | null = null;

function withTrailingSlash(base: string): string {
  return base.endsWith("/") ? base : `${base}/`;
}

function buildApiBase(): string {
  const configured = import.meta.env?.VITE_API_BASE;
  return typeof configured === "string" ? configured.trim() : "";
}

/** A page served by the reference service talks to the service that served it. */
function pageOrigin(): string {
  const origin = (globalThis as { location?: { origin?: string } }).location?.origin ?? "";
  return /^https?:\/\//i.test(origin) ? origin : "";
}

/**
 * The deployment's service base URL: inside the host the one the host was configured with
 * (after `loadDeploymentApiBase`), in a browser the build setting, else the page's own origin.
 */
export function deploymentApiBase(): string {
  return withTrailingSlash(hostApiBase ?? (buildApiBase() || pageOrigin() || DEVELOPMENT_API_BASE));
}

/** Asks the host for its service base URL once; a browser keeps the build's value. */
export async function loadDeploymentApiBase(): Promise<string> {
  try {
    const base = (await getApiBase())?.trim();
    if (base) hostApiBase = base;
  } catch {
    // an older host without the operation: keep the build's value
  }
  return deploymentApiBase();
}

/** Trimmed, the deployment default when blank, and ending in exactly the one slash it needs. */
export function normalizeApiBase(value: string | null | undefined, fallback: string = deploymentApiBase()): string {
  const trimmed = String(value ?? "").trim();
  return withTrailingSlash(trimmed === "" ? fallback : trimmed);
}

// ---- one request ----------------------------------------------------------------------------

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

// ---- service domains ------------------------------------------------------------------------

export const SYNC_DOMAINS = ["sync", "task", "todo", "goal", "water", "weight", "countdown"] as const;
export type SyncDomain = (typeof SYNC_DOMAINS)[number];

/** The collections each domain's download owns ("sync" also falls back for task and todo). */
export const DOMAIN_COLLECTIONS: Record<SyncDomain, readonly SyncArrayKey[]> = {
  sync: ["focus_items", "focus_sessions", "focus_point_records", "event_records"],
  task: ["task_lists", "task_items"],
  todo: ["todos", "todo_groups", "todo_execution_records"],
  goal: ["goals", "plan_groups", "plans", "plan_completion_records"],
  water: ["water_goals", "water_records"],
  weight: ["weight_goals", "weight_records"],
  countdown: ["countdowns"],
};

/** A full download fails as a whole only when one of these fails. */
export const REQUIRED_DOMAINS: readonly SyncDomain[] = ["sync", "todo"];

export function downloadPath(domain: SyncDomain, cursor?: number | string | null): string {
  const base = domain === "sync" ? "api/sync/download" : `api/${domain}/sync-download`;
  const given = cursor !== undefined && cursor !== null && cursor !== "";
  return given ? `${base}?last_sync_time=${encodeURIComponent(String(cursor))}` : base;
}

/** One domain's download answer: some collections and the new cursor. */
export type DomainAnswer = Partial<Record<SyncArrayKey, EntityRecord[]>> & {
  last_sync_timestamp?: number | null;
  sync_time?: unknown;
  [key: string]: unknown;
};

export interface FullDownload {
  /** The assembled document (not yet normalised). */
  data: SyncData;
  /** Optional domains whose download failed, with the failure; their collections are empty. */
  failures: { domain: SyncDomain; error: unknown }[];
}

/**
 * The seven answers of a full download as one document: every key of the sync, task, todo and
 * goal answers (later ones winning), then each collection from the domain that owns it, task and
 * todo collections falling back to the sync answer, and the sync answer's markers.
 */
export function assembleFullDownload(answers: Partial<Record<SyncDomain, unknown>>): SyncData {
  const answer = (domain: SyncDomain): Record<string, unknown> => {
    const value = answers[domain];
    return isPlainObject(value) ? value : {};
  };
  const sync = answer("sync");
  const document: Record<string, unknown> = {};
  for (const domain of ["sync", "task", "todo", "goal"] as const) Object.assign(document, answer(domain));
  const take = (key: SyncArrayKey, ...domains: SyncDomain[]) => {
    const found = domains.map(answer).find((source) => Array.isArray(source[key]));
    document[key] = found ? found[key] : [];
  };
  for (const key of DOMAIN_COLLECTIONS.sync) take(key, "sync");
  for (const key of DOMAIN_COLLECTIONS.task) take(key, "task", "sync");
  for (const key of DOMAIN_COLLECTIONS.todo) take(key, "todo", "sync");
  for (const domain of ["goal", "countdown", "water", "weight"] as const) {
    for (const key of DOMAIN_COLLECTIONS[domain]) take(key, domain);
  }
  if ("sync_time" in sync) document.sync_time = sync.sync_time;
  else delete document.sync_time;
  document.last_sync_timestamp = sync.last_sync_timestamp ?? null;
  return document as SyncData;
}

// ---- bodies ---------------------------------------------------------------------------------

export interface SyncUploadBody {
  focus_items?: EntityRecord[];
  focus_sessions?: EntityRecord[];
  focus_point_records?: EntityRecord[];
  task_lists?: EntityRecord[];
  task_items?: EntityRecord[];
  event_records?: EntityRecord[];
  todos?: EntityRecord[];
  todo_groups?: EntityRecord[];
  todo_execution_records?: EntityRecord[];
}

export interface GoalUploadBody {
  goals?: Goal[];
  plan_groups?: PlanGroup[];
  plans?: Plan[];
  plan_completion_records?: PlanCompletionRecord[];
}

export interface WaterUploadBody {
  water_goals?: WaterGoal[];
  water_records?: WaterRecord[];
}

export interface WeightUploadBody {
  weight_goals?: WeightGoal[];
  weight_records?: WeightRecord[];
}

const OPTIONAL_SYNC_UPLOAD_KEYS = [
  "task_lists",
  "task_items",
  "event_records",
  "todos",
  "todo_groups",
  "todo_execution_records",
] as const;

/** The service reads the three focus collections always and the others only when present. */
export function syncUploadBody(payload: SyncUploadBody): Record<string, EntityRecord[]> {
  const body: Record<string, EntityRecord[]> = {
    focus_items: payload.focus_items ?? [],
    focus_sessions: payload.focus_sessions ?? [],
    focus_point_records: payload.focus_point_records ?? [],
  };
  for (const key of OPTIONAL_SYNC_UPLOAD_KEYS) {
    const records = payload[key];
    if (records !== undefined) body[key] = records;
  }
  return body;
}

export interface UpdateCheckQuery {
  currentVersionName: string;
  platform: string;
  arch: string;
}

export interface UpdateCheckAnswer {
  has_update?: boolean;
  version_name?: string;
  title?: string;
  message?: string;
  is_force_update?: boolean;
  download_url?: string;
  [key: string]: unknown;
}

export interface EmailCodeAnswer {
  is_new_email?: boolean;
  [key: string]: unknown;
}

export interface WeChatQrSessionAnswer {
  session_id?: string;
  qr_image_url?: string;
  expires_in?: number;
  [key: string]: unknown;
}

export interface WeChatQrStatusAnswer {
  status?: string;
  expires_in?: number;
  message?: string;
  token?: string;
  user?: AuthAccount["user"];
  [key: string]: unknown;
}

// ---- the client -----------------------------------------------------------------------------

export class VelmoraApi {
  private baseUrl: string;
  private readonly transport: ApiTransport;

  constructor(baseUrl?: string | null, transport: ApiTransport = runtimeTransport()) {
    this.baseUrl = normalizeApiBase(baseUrl);
    this.transport = transport;
  }

  setBaseUrl(baseUrl: string | null | undefined): void {
    this.baseUrl = normalizeApiBase(baseUrl);
  }

  getBaseUrl(): string {
    return this.baseUrl;
  }

  request<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
    return this.transport(this.baseUrl, path, options) as Promise<T>;
  }

  sendEmailCode(email: string, forceSend = false): Promise<EmailCodeAnswer | null> {
    return this.request("api/auth/send-email-code", { method: "POST", body: { email, force_send: forceSend } });
  }

  emailLogin(email: string, code: string): Promise<Partial<AuthAccount> | null> {
    return this.request("api/auth/email-login", { method: "POST", body: { email, code } });
  }

  createWeChatQrSession(): Promise<WeChatQrSessionAnswer | null> {
    return this.request("api/auth/wechat-qr/sessions", { method: "POST" });
  }

  getWeChatQrSession(sessionId: string): Promise<WeChatQrStatusAnswer | null> {
    return this.request("api/auth/wechat-qr/status", { method: "POST", body: { session_id: sessionId } });
  }

  checkDesktopUpdate(query: UpdateCheckQuery): Promise<UpdateCheckAnswer | null> {
    const search = [
      ["client", "desktop"],
      ["current_version_name", query.currentVersionName],
      ["platform", query.platform],
      ["arch", query.arch],
      ["channel", APP_CHANNEL],
    ]
      .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
      .join("&");
    return this.request(`api/app-update/check?${search}`);
  }

  downloadDomain(token: string, domain: SyncDomain, cursor?: number | string | null): Promise<DomainAnswer | null> {
    return this.request(downloadPath(domain, cursor), { token });
  }

  /**
   * All seven downloads at once, without cursors. "sync" and "todo" must succeed; any other
   * failing domain is reported and counts as an empty answer.
   */
  async downloadAllDomains(token: string): Promise<FullDownload> {
    const failures: FullDownload["failures"] = [];
    const settled = await Promise.all(
      SYNC_DOMAINS.map((domain) =>
        this.downloadDomain(token, domain).then(
          (answer) => ({ domain, ok: true, answer, error: undefined as unknown }),
          (error: unknown) => ({ domain, ok: false, answer: undefined, error }),
        ),
      ),
    );
    const answers: Partial<Record<SyncDomain, unknown>> = {};
    for (const { domain, ok, answer, error } of settled) {
      if (ok) {
        answers[domain] = answer;
      } else if (REQUIRED_DOMAINS.includes(domain)) {
        throw error;
      } else {
        failures.push({ domain, error });
      }
    }
    return { data: assembleFullDownload(answers), failures };
  }

  async downloadAll(token: string): Promise<SyncData> {
    return (await this.downloadAllDomains(token)).data;
  }

  async uploadSync(token: string, payload: SyncUploadBody): Promise<void> {
    await this.request("api/sync/upload", { method: "POST", token, body: syncUploadBody(payload) });
  }

  async uploadGoalData(token: string, payload: GoalUploadBody): Promise<void> {
    const body = {
      goals: payload.goals ?? [],
      plan_groups: payload.plan_groups ?? [],
      plans: payload.plans ?? [],
      plan_completion_records: payload.plan_completion_records ?? [],
    };
    await this.request("api/goal/sync-upload", { method: "POST", token, body });
  }

  async uploadCountdowns(token: string, countdowns: Countdown[]): Promise<void> {
    await this.request("api/countdown/sync-upload", { method: "POST", token, body: { countdowns } });
  }

  async uploadWaterData(token: string, payload: WaterUploadBody): Promise<void> {
    const body = { water_goals: payload.water_goals ?? [], water_records: payload.water_records ?? [] };
    await this.request("api/water/sync-upload", { method: "POST", token, body });
  }

  async uploadWeightData(token: string, payload: WeightUploadBody): Promise<void> {
    const body = { weight_goals: payload.weight_goals ?? [], weight_records: payload.weight_records ?? [] };
    await this.request("api/weight/sync-upload", { method: "POST", token, body });
  }

  updateTodo(token: string, todo: Todo): Promise<void> {
    return this.uploadSync(token, { todos: [todo] });
  }
}
