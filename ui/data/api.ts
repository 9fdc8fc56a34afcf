import type { AuthAccount } from "./account";
import { normalizeApiBase } from "./apiBase";
import { APP_CHANNEL } from "./appIdentity";
import { REQUIRED_DOMAINS, assembleFullDownload, downloadPath, type DomainAnswer, type FullDownload } from "./downloads";
import type { Countdown, SyncData, Todo } from "../model/entities";
import { SYNC_DOMAINS, uploadOf, type SyncDomain, type UploadDomain } from "./syncContract";
import { runtimeTransport, type ApiTransport, type RequestOptions } from "./transport";
import {
  uploadBody,
  type GoalUploadBody,
  type SyncUploadBody,
  type UploadLists,
  type WaterUploadBody,
  type WeightUploadBody,
} from "./uploadBodies";

// The one client of the service's HTTP API: one method per call, each sent through the transport.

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
    await this.upload(token, "sync", payload);
  }

  async uploadGoalData(token: string, payload: GoalUploadBody): Promise<void> {
    await this.upload(token, "goal", payload);
  }

  async uploadCountdowns(token: string, countdowns: Countdown[]): Promise<void> {
    await this.upload(token, "countdown", { countdowns });
  }

  async uploadWaterData(token: string, payload: WaterUploadBody): Promise<void> {
    await this.upload(token, "water", payload);
  }

  async uploadWeightData(token: string, payload: WeightUploadBody): Promise<void> {
    await this.upload(token, "weight", payload);
  }

  updateTodo(token: string, todo: Todo): Promise<void> {
    return this.uploadSync(token, { todos: [todo] });
  }

  private async upload(token: string, domain: UploadDomain, given: UploadLists): Promise<void> {
    await this.request(uploadOf(domain).path, { method: "POST", token, body: uploadBody(domain, given) });
  }
}
