import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthAccount } from "./account";
import { ApiError } from "./apiError";
import type { WeChatQrStatusAnswer } from "./api";
import { createInitialWeChatQrLoginState, type WeChatQrLoginState } from "./appState";
import { CodeCooldown, WeChatQrSignIn, loginWithEmail, sendEmailCode, type EmailSignInHost, type SignInApi } from "./signIn";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function fakeApi(overrides: Partial<SignInApi> = {}) {
  return {
    setBaseUrl: vi.fn(),
    sendEmailCode: vi.fn(async () => ({ is_new_email: false })),
    emailLogin: vi.fn(async () => ({ token: "tok", user: { id: "u1" } })),
    createWeChatQrSession: vi.fn(async () => ({ session_id: "s1", qr_image_url: "http://qr/1.png", expires_in: 300 })),
    getWeChatQrSession: vi.fn(async (): Promise<WeChatQrStatusAnswer | null> => ({ status: "waiting" })),
    ...overrides,
  } satisfies SignInApi;
}

function emailHost(api: SignInApi, fields: { email?: string; pending?: string; code?: string; confirm?: boolean } = {}) {
  const log: string[] = [];
  const host: EmailSignInHost & { log: string[]; signedIn: AuthAccount[]; remembered: string[] } = {
    log,
    signedIn: [],
    remembered: [],
    api,
    apiBase: () => "http://service/",
    loginEmail: () => fields.email ?? "",
    pendingEmail: () => fields.pending ?? "",
    loginCode: () => fields.code ?? "",
    rememberEmail: (email) => void host.remembered.push(email),
    holdBusy: () => {
      log.push("busy");
      return () => void log.push("idle");
    },
    showMessage: (text) => void log.push(`message ${text}`),
    confirm: (text) => {
      log.push(`confirm ${text}`);
      // The page's dialog answers later, as the user clicks.
      return Promise.resolve(fields.confirm ?? false);
    },
    startCooldown: () => void log.push("cooldown"),
    stopQrLogin: () => void log.push("stop qr"),
    signIn: (account) => void host.signedIn.push(account),
  };
  return host;
}

describe("sendEmailCode", () => {
  it("sends to the trimmed typed address, remembers it and starts the cooldown", async () => {
    const api = fakeApi();
    const host = emailHost(api, { email: " a@b.c " });
    await sendEmailCode(host);
    expect(api.setBaseUrl).toHaveBeenCalledWith("http://service/");
    expect(vi.mocked(api.sendEmailCode).mock.calls).toEqual([["a@b.c", false]]);
    expect(host.remembered).toEqual(["a@b.c"]);
    expect(host.log).toEqual(["busy", "cooldown", "message 验证码已发送", "idle"]);
  });

  it("falls back to the last address used and refuses without any", async () => {
    const api = fakeApi();
    await sendEmailCode(emailHost(api, { pending: "last@b.c" }));
    expect(api.sendEmailCode).toHaveBeenCalledWith("last@b.c", false);
    const empty = emailHost(api, { email: "  " });
    await sendEmailCode(empty);
    expect(empty.log).toEqual(["message 请先填写邮箱地址"]);
  });

  it("confirms a new address and then sends again, forced, before the cooldown", async () => {
    const api = fakeApi({ sendEmailCode: vi.fn(async () => ({ is_new_email: true })) });
    const host = emailHost(api, { email: "new@b.c", confirm: true });
    await sendEmailCode(host);
    expect(vi.mocked(api.sendEmailCode).mock.calls).toEqual([
      ["new@b.c", false],
      ["new@b.c", true],
    ]);
    // Nothing shows as loading while the question is open.
    expect(host.log).toEqual(["busy", "idle", "confirm 确认使用新邮箱登录？继续后会发送验证码。", "busy", "cooldown", "message 验证码已发送", "idle"]);
  });

  it("sends nothing more and starts no cooldown when the new address is declined", async () => {
    const api = fakeApi({ sendEmailCode: vi.fn(async () => ({ is_new_email: true })) });
    const host = emailHost(api, { email: "new@b.c", confirm: false });
    await sendEmailCode(host);
    expect(api.sendEmailCode).toHaveBeenCalledTimes(1);
    expect(host.log).not.toContain("cooldown");
    expect(host.log.at(-1)).toBe("idle");
  });

  it.each([
    [new ApiError("发送太频繁"), "message 发送太频繁"],
    [new ApiError(""), "message 发送验证码失败"],
  ])("shows the failure (%s) and ends the loading state", async (error, message) => {
    const host = emailHost(fakeApi({ sendEmailCode: vi.fn(async () => Promise.reject(error)) }), { email: "a@b.c" });
    await sendEmailCode(host);
    expect(host.log).toEqual(["busy", message, "idle"]);
  });
});

describe("loginWithEmail", () => {
  it("signs in with the answer's account after stopping the QR flow", async () => {
    const host = emailHost(fakeApi(), { email: "a@b.c", code: " 123456 " });
    await loginWithEmail(host);
    expect(host.api.emailLogin).toHaveBeenCalledWith("a@b.c", "123456");
    expect(host.log).toEqual(["busy", "stop qr", "idle"]);
    expect(host.signedIn).toEqual([{ token: "tok", user: { id: "u1" } }]);
  });

  it.each([
    ["a missing code", { email: "a@b.c" }, fakeApi(), "请填写邮箱和验证码"],
    ["a rejected code", { email: "a@b.c", code: "1" }, fakeApi({ emailLogin: vi.fn(async () => Promise.reject(new ApiError("验证码错误"))) }), "验证码错误"],
    ["a failure without a reason", { email: "a@b.c", code: "1" }, fakeApi({ emailLogin: vi.fn(async () => Promise.reject(new Error(""))) }), "登录失败"],
    ["an answer without a token", { email: "a@b.c", code: "1" }, fakeApi({ emailLogin: vi.fn(async () => ({ user: { id: "u" } })) }), "登录失败"],
  ])("does not sign in on %s", async (_, fields, api, message) => {
    const host = emailHost(api, fields);
    await loginWithEmail(host);
    expect(host.signedIn).toEqual([]);
    expect(host.log).toContain(`message ${message}`);
  });
});

describe("CodeCooldown", () => {
  it("counts 60 seconds down once a second, and starting again starts over", () => {
    const seen: number[] = [];
    const cooldown = new CodeCooldown((seconds) => seen.push(seconds));
    cooldown.start();
    vi.advanceTimersByTime(3_000);
    expect(seen).toEqual([60, 59, 58, 57]);
    cooldown.start();
    expect(seen.at(-1)).toBe(60);
    vi.advanceTimersByTime(60_000);
    expect(seen.at(-1)).toBe(0);
    const length = seen.length;
    vi.advanceTimersByTime(5_000);
    expect(seen).toHaveLength(length);
  });
});

describe("WeChatQrSignIn", () => {
  function setup(api: SignInApi) {
    let state: WeChatQrLoginState = createInitialWeChatQrLoginState();
    const signedIn: AuthAccount[] = [];
    const messages: string[] = [];
    const flow = new WeChatQrSignIn({
      api,
      apiBase: () => "http://service/",
      updateQrState: (update) => {
        state = update(state);
      },
      showMessage: (text) => void messages.push(text),
      signIn: (account) => void signedIn.push(account),
    });
    return { flow, signedIn, messages, state: () => state };
  }
  const statuses = (...answers: (WeChatQrStatusAnswer | Error)[]) => {
    const queue = [...answers];
    return vi.fn(async () => {
      const next = queue.shift() ?? { status: "waiting" };
      if (next instanceof Error) throw next;
      return next;
    });
  };

  it("shows the QR code and polls after 1,800 ms, then every 2,000 ms while waiting", async () => {
    const api = fakeApi({ getWeChatQrSession: statuses({ status: "waiting", expires_in: 200 }, { status: "scanned" }) });
    const qr = setup(api);
    await qr.flow.open();
    expect(qr.state()).toEqual({ open: true, loading: false, sessionId: "s1", imageUrl: "http://qr/1.png", expiresIn: 300, scanned: false, error: "" });
    await vi.advanceTimersByTimeAsync(1_799);
    expect(api.getWeChatQrSession).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(api.getWeChatQrSession).toHaveBeenCalledWith("s1");
    expect(qr.state().expiresIn).toBe(200);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(2);
    expect(qr.state()).toMatchObject({ scanned: true, expiresIn: 200 });
  });

  it("signs in on confirmation and stops polling", async () => {
    const api = fakeApi({ getWeChatQrSession: statuses({ status: "CONFIRMED", token: "t", user: { id: "u" } }) });
    const qr = setup(api);
    await qr.flow.open();
    await vi.advanceTimersByTimeAsync(1_800);
    expect(qr.signedIn).toEqual([{ token: "t", user: { id: "u" } }]);
    expect(qr.messages).toEqual(["登录成功"]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(1);
  });

  it("stops on an incomplete confirmation", async () => {
    const qr = setup(fakeApi({ getWeChatQrSession: statuses({ status: "confirmed", token: "t" }) }));
    await qr.flow.open();
    await vi.advanceTimersByTimeAsync(1_800);
    expect(qr.state().error).toBe("扫码登录响应数据不完整");
    expect(qr.signedIn).toEqual([]);
  });

  it.each([
    ["an expired session", { status: "expired" }],
    ["a waiting status with no time left", { status: "waiting", expires_in: 0 }],
  ])("starts a new QR session on %s", async (_, answer) => {
    const api = fakeApi({ getWeChatQrSession: statuses(answer) });
    const qr = setup(api);
    await qr.flow.open();
    await vi.advanceTimersByTimeAsync(1_800);
    expect(api.createWeChatQrSession).toHaveBeenCalledTimes(2);
  });

  it("stops on failure with the service's message, keeping the session", async () => {
    const api = fakeApi({ getWeChatQrSession: statuses({ status: "failed", message: "用户拒绝授权" }) });
    const qr = setup(api);
    await qr.flow.open();
    await vi.advanceTimersByTimeAsync(1_800);
    expect(qr.state()).toMatchObject({ sessionId: "s1", loading: false, scanned: false, expiresIn: 0, error: "用户拒绝授权" });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(1);
  });

  it("retries a failed poll after 3,000 ms with the error shown", async () => {
    const api = fakeApi({ getWeChatQrSession: statuses(new ApiError(""), { status: "waiting" }) });
    const qr = setup(api);
    await qr.flow.open();
    await vi.advanceTimersByTimeAsync(1_800);
    expect(qr.state().error).toBe("查询扫码状态失败，请稍后重试");
    await vi.advanceTimersByTimeAsync(2_999);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(2);
    expect(qr.state().error).toBe("");
  });

  it("shows a failed session request in the dialog", async () => {
    const qr = setup(fakeApi({ createWeChatQrSession: vi.fn(async () => Promise.reject(new ApiError(""))) }));
    await qr.flow.open();
    expect(qr.state()).toMatchObject({ open: true, loading: false, sessionId: null, error: "二维码加载失败，请点击重试" });
  });

  it("ignores a confirmation that arrives after the dialog was closed", async () => {
    let answer: (value: WeChatQrStatusAnswer) => void = () => {};
    const api = fakeApi({ getWeChatQrSession: vi.fn(() => new Promise<WeChatQrStatusAnswer>((resolve) => (answer = resolve))) });
    const qr = setup(api);
    await qr.flow.open();
    await vi.advanceTimersByTimeAsync(1_800);
    qr.flow.close();
    answer({ status: "confirmed", token: "t", user: { id: "u" } });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(qr.signedIn).toEqual([]);
    expect(qr.state()).toEqual(createInitialWeChatQrLoginState());
  });

  it("does not reopen when the session answer arrives after closing", async () => {
    let answer: (value: { session_id: string }) => void = () => {};
    const api = fakeApi({ createWeChatQrSession: vi.fn(() => new Promise<{ session_id: string }>((resolve) => (answer = resolve))) });
    const qr = setup(api);
    const opening = qr.flow.open();
    qr.flow.close();
    answer({ session_id: "late" });
    await opening;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(qr.state().open).toBe(false);
    expect(api.getWeChatQrSession).not.toHaveBeenCalled();
  });

  it("keeps one poll chain when reopened", async () => {
    const api = fakeApi();
    const qr = setup(api);
    await qr.flow.open();
    await qr.flow.refresh();
    await vi.advanceTimersByTimeAsync(1_800);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(1);
  });
});
