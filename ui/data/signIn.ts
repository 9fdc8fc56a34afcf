import type { AuthAccount, UserProfile } from "./account";
import { errorMessage } from "./apiError";
import type { VelmoraApi, WeChatQrStatusAnswer } from "./api";
import { createInitialWeChatQrLoginState, type WeChatQrLoginState } from "./appState";
import { isPlainObject } from "../model/json";

// The two ways to sign in: a code sent by e-mail, and a WeChat QR code polled until the user
// confirms on the phone. The logic lives here with its timers; the store hands in what it needs.

export const EMAIL_REQUIRED_MESSAGE = "请先填写邮箱地址";
export const NEW_EMAIL_CONFIRM_TEXT = "确认使用新邮箱登录？继续后会发送验证码。";
export const CODE_SENT_MESSAGE = "验证码已发送";
export const SEND_CODE_FAILED_MESSAGE = "发送验证码失败";
export const LOGIN_FIELDS_REQUIRED_MESSAGE = "请填写邮箱和验证码";
export const LOGIN_FAILED_MESSAGE = "登录失败";
export const LOGIN_SUCCEEDED_MESSAGE = "登录成功";
export const QR_LOAD_FAILED_MESSAGE = "二维码加载失败，请点击重试";
export const QR_INCOMPLETE_MESSAGE = "扫码登录响应数据不完整";
export const QR_FAILED_MESSAGE = "微信扫码登录失败";
export const QR_POLL_FAILED_MESSAGE = "查询扫码状态失败，请稍后重试";

export const CODE_COOLDOWN_SECONDS = 60;
export const QR_FIRST_POLL_MS = 1_800;
export const QR_POLL_MS = 2_000;
export const QR_RETRY_MS = 3_000;

export type SignInApi = Pick<
  VelmoraApi,
  "setBaseUrl" | "sendEmailCode" | "emailLogin" | "createWeChatQrSession" | "getWeChatQrSession"
>;

/** What the e-mail sign-in needs from the store. */
export interface EmailSignInHost {
  api: SignInApi;
  apiBase(): string;
  /** The typed address, the last address used and the typed code. */
  loginEmail(): string;
  pendingEmail(): string;
  loginCode(): string;
  rememberEmail(email: string): void;
  /** Shows the loading state; the returned function ends it. */
  holdBusy(): () => void;
  showMessage(text: string): void;
  /** Asks the user to confirm in the page's own dialog; resolves true to go on. */
  confirm(text: string): boolean | Promise<boolean>;
  startCooldown(): void;
  /** Stops any QR polling: the e-mail sign-in won. */
  stopQrLogin(): void;
  signIn(account: AuthAccount): void;
}

/**
 * Sends a sign-in code. An address nobody uses yet must be confirmed first (it creates an
 * account); the service then gets the same request again, forced.
 */
export async function sendEmailCode(host: EmailSignInHost, force = false): Promise<void> {
  const email = (host.loginEmail().trim() || host.pendingEmail()).trim();
  if (email === "") {
    host.showMessage(EMAIL_REQUIRED_MESSAGE);
    return;
  }
  host.api.setBaseUrl(host.apiBase());
  let release = host.holdBusy();
  try {
    const answer = await host.api.sendEmailCode(email, force);
    host.rememberEmail(email);
    if (answer?.is_new_email === true && !force) {
      // Nothing is loading while the user decides, so the busy state does not sit behind the question.
      release();
      const confirmed = await host.confirm(NEW_EMAIL_CONFIRM_TEXT);
      release = host.holdBusy();
      if (!confirmed) return;
      await host.api.sendEmailCode(email, true);
    }
    host.startCooldown();
    host.showMessage(CODE_SENT_MESSAGE);
  } catch (error) {
    host.showMessage(errorMessage(error, SEND_CODE_FAILED_MESSAGE));
  } finally {
    release();
  }
}

function accountFrom(answer: unknown): AuthAccount | null {
  if (!isPlainObject(answer)) return null;
  const { token, user } = answer;
  if (typeof token !== "string" || token === "" || !isPlainObject(user)) return null;
  return { token, user: user as UserProfile };
}

export async function loginWithEmail(host: EmailSignInHost): Promise<void> {
  const email = (host.loginEmail().trim() || host.pendingEmail()).trim();
  const code = host.loginCode().trim();
  if (email === "" || code === "") {
    host.showMessage(LOGIN_FIELDS_REQUIRED_MESSAGE);
    return;
  }
  host.api.setBaseUrl(host.apiBase());
  const release = host.holdBusy();
  try {
    const account = accountFrom(await host.api.emailLogin(email, code));
    // A success without a token and a user cannot sign anybody in; say so instead of pretending.
    if (!account) {
      host.showMessage(LOGIN_FAILED_MESSAGE);
      return;
    }
    host.stopQrLogin();
    host.signIn(account);
  } catch (error) {
    host.showMessage(errorMessage(error, LOGIN_FAILED_MESSAGE));
  } finally {
    release();
  }
}

/**
 * The code button's countdown: 60 seconds, one step a second, down to 0. Starting again while it
 * runs starts over.
 */
export class CodeCooldown {
  private timer: ReturnType<typeof setInterval> | null = null;
  private remaining = 0;

  constructor(private readonly onChange: (seconds: number) => void) {}

  start(seconds = CODE_COOLDOWN_SECONDS): void {
    this.stop();
    this.remaining = seconds;
    this.onChange(this.remaining);
    this.timer = setInterval(() => {
      this.remaining = Math.max(0, this.remaining - 1);
      this.onChange(this.remaining);
      if (this.remaining === 0) this.stop();
    }, 1_000);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }
}

/** What the QR sign-in needs from the store. */
export interface QrSignInHost {
  api: SignInApi;
  apiBase(): string;
  updateQrState(update: (state: WeChatQrLoginState) => WeChatQrLoginState): void;
  showMessage(text: string): void;
  signIn(account: AuthAccount): void;
}

function expiresInOf(answer: { expires_in?: unknown } | null | undefined): number | undefined {
  const value = answer?.expires_in;
  if (value === undefined || value === null || value === "") return undefined;
  const seconds = Number(value);
  return Number.isFinite(seconds) ? seconds : undefined;
}

/**
 * The QR sign-in. One session is current at a time, and at most one poll is pending: opening,
 * closing and signing in forget the session, so a poll (or a session request) answered after
 * that ends silently instead of reopening or signing in behind the user's back.
 */
export class WeChatQrSignIn {
  private sessionId: string | null = null;
  /** Bumped by every open and close; a session request of an older attempt is dropped. */
  private attempt = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly host: QrSignInHost) {}

  /** Opens the dialog with a new QR code (also the retry button). */
  async open(): Promise<void> {
    this.host.api.setBaseUrl(this.host.apiBase());
    this.cancel();
    const attempt = this.attempt;
    this.host.updateQrState(() => ({ ...createInitialWeChatQrLoginState(), open: true, loading: true }));
    try {
      const answer = await this.host.api.createWeChatQrSession();
      if (attempt !== this.attempt) return;
      const sessionId = typeof answer?.session_id === "string" ? answer.session_id : "";
      if (sessionId === "") throw new Error("");
      this.sessionId = sessionId;
      this.host.updateQrState(() => ({
        open: true,
        loading: false,
        sessionId,
        imageUrl: typeof answer?.qr_image_url === "string" ? answer.qr_image_url : "",
        expiresIn: expiresInOf(answer) ?? 0,
        scanned: false,
        error: "",
      }));
      this.schedule(sessionId, QR_FIRST_POLL_MS);
    } catch (error) {
      if (attempt !== this.attempt) return;
      this.sessionId = null;
      const message = errorMessage(error, QR_LOAD_FAILED_MESSAGE);
      this.host.updateQrState((state) => ({ ...state, open: true, loading: false, sessionId: null, error: message }));
    }
  }

  refresh(): Promise<void> {
    return this.open();
  }

  /** Closes the dialog; nothing pending may reopen it. */
  close(): void {
    this.cancel();
    this.host.updateQrState(() => createInitialWeChatQrLoginState());
  }

  /** Stops polling and forgets the session without touching the dialog state. */
  cancel(): void {
    this.attempt += 1;
    this.sessionId = null;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(sessionId: string, delay: number): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.poll(sessionId);
    }, delay);
  }

  private isCurrent(sessionId: string): boolean {
    return sessionId === this.sessionId;
  }

  private async poll(sessionId: string): Promise<void> {
    if (!this.isCurrent(sessionId)) return;
    let answer: WeChatQrStatusAnswer | null;
    try {
      answer = await this.host.api.getWeChatQrSession(sessionId);
    } catch (error) {
      if (!this.isCurrent(sessionId)) return;
      const message = errorMessage(error, QR_POLL_FAILED_MESSAGE);
      this.host.updateQrState((state) => ({ ...state, error: message }));
      this.schedule(sessionId, QR_RETRY_MS);
      return;
    }
    if (!this.isCurrent(sessionId)) return;
    this.handle(sessionId, answer);
  }

  private handle(sessionId: string, answer: WeChatQrStatusAnswer | null): void {
    const status = typeof answer?.status === "string" ? answer.status.trim().toLowerCase() : "";
    const expiresIn = expiresInOf(answer);
    if (status === "confirmed") {
      const account = accountFrom(answer);
      if (!account) {
        this.host.updateQrState((state) => ({ ...state, loading: false, error: QR_INCOMPLETE_MESSAGE }));
        return;
      }
      this.cancel();
      this.host.signIn(account);
      this.host.showMessage(LOGIN_SUCCEEDED_MESSAGE);
      return;
    }
    if (status === "expired") {
      void this.open();
      return;
    }
    if (status === "failed") {
      // The session is kept (the dialog still names it) but nobody polls it any more.
      const message = typeof answer?.message === "string" && answer.message.trim() !== "" ? answer.message : QR_FAILED_MESSAGE;
      this.host.updateQrState((state) => ({ ...state, loading: false, scanned: false, expiresIn: expiresIn ?? 0, error: message }));
      return;
    }
    if (expiresIn !== undefined && expiresIn <= 0) {
      void this.open();
      return;
    }
    this.host.updateQrState((state) => ({
      ...state,
      expiresIn: expiresIn ?? state.expiresIn,
      scanned: state.scanned || status === "scanned",
      error: "",
    }));
    this.schedule(sessionId, QR_POLL_MS);
  }
}
