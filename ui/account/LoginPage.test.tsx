// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTH_STORAGE_KEY } from "../data/authStorage";
import { fakeApi, renderApp, TEST_ACCOUNT } from "../shell/storeTestKit";

// The pages load lazily; load them once up front so the fake clock only meets our own timers.
beforeAll(async () => {
  await Promise.all([import("./LoginPage"), import("../shell/ProtectedShell"), import("../lists/TasksPage")]);
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** Lets the fake clock run and every promise settle. */
const elapse = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

/** Settles promises (lazy pages, answers) without moving the clock until the check holds. */
async function settle(check: () => boolean) {
  for (let round = 0; round < 50 && !check(); round += 1) await elapse(0);
  expect(check()).toBe(true);
}

async function openLoginPage(api = fakeApi()) {
  const mounted = renderApp({ path: "/login", api });
  await settle(() => screen.queryByText("登录账号") !== null);
  return mounted;
}

describe("LoginPage", { timeout: 20_000 }, () => {
  it("advances the carousel every 3.6 seconds, wrapping, and jumps by its dots", async () => {
    await openLoginPage();
    const title = () => document.querySelector(".login-slide-title")?.textContent;
    expect(title()).toBe("把清单拆成可行动的一天");
    await elapse(3_599);
    expect(title()).toBe("把清单拆成可行动的一天");
    await elapse(1);
    expect(title()).toBe("记录每一次专注和完成");
    await elapse(3_600);
    expect(title()).toBe("用统计看见自己的节奏");
    await elapse(3_600);
    expect(title()).toBe("把清单拆成可行动的一天");

    fireEvent.click(screen.getByRole("button", { name: "切换到用统计看见自己的节奏" }));
    expect(title()).toBe("用统计看见自己的节奏");
    // the chosen slide gets its full time before the carousel moves on
    await elapse(3_000);
    expect(title()).toBe("用统计看见自己的节奏");
    await elapse(600);
    expect(title()).toBe("把清单拆成可行动的一天");
  });

  it("signs in by QR code: polls, shows the scan, then enters the app", async () => {
    const api = fakeApi();
    api.getWeChatQrSession
      .mockResolvedValueOnce({ status: "waiting", expires_in: 100 })
      .mockResolvedValueOnce({ status: "scanned", expires_in: 98 })
      .mockResolvedValueOnce({ status: "confirmed", token: TEST_ACCOUNT.token, user: TEST_ACCOUNT.user });
    const { storage, router } = await openLoginPage(api);

    fireEvent.click(screen.getByRole("button", { name: "微信登录" }));
    await elapse(0);
    expect(screen.getByText("微信二维码登录")).toBeTruthy();
    expect((screen.getByAltText("微信登录二维码") as HTMLImageElement).src).toBe("https://service/qr.png");
    expect(api.getWeChatQrSession).not.toHaveBeenCalled();

    await elapse(1_800);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(1);
    expect(screen.getByText("请使用微信扫描二维码授权登录")).toBeTruthy();

    await elapse(2_000);
    expect(screen.getByText("已扫码，请在微信中确认登录")).toBeTruthy();
    expect(screen.getByText("等待确认")).toBeTruthy();

    await elapse(2_000);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(3);
    expect(JSON.parse(storage.getItem(AUTH_STORAGE_KEY) ?? "null")).toEqual(TEST_ACCOUNT);
    await settle(() => router.state.location.pathname === "/app/today");
    await settle(() => screen.queryByRole("heading", { name: "今天" }) !== null);
    await elapse(10_000);
    expect(api.getWeChatQrSession).toHaveBeenCalledTimes(3);
  });

  it("stops polling when the QR dialog is closed", async () => {
    const api = fakeApi();
    await openLoginPage(api);
    fireEvent.click(screen.getByRole("button", { name: "微信登录" }));
    await elapse(0);
    fireEvent.click(screen.getByRole("button", { name: "关闭微信二维码登录" }));
    await elapse(10_000);
    expect(api.getWeChatQrSession).not.toHaveBeenCalled();
  });

  it("sends an e-mail code with a 60-second cooldown and signs in with it", async () => {
    const api = fakeApi();
    const { router } = await openLoginPage(api);
    fireEvent.click(screen.getByRole("button", { name: "邮箱" }));
    fireEvent.change(screen.getByPlaceholderText("请输入邮箱地址"), { target: { value: " lan@example.com " } });
    fireEvent.click(screen.getByRole("button", { name: "获取验证码" }));
    await elapse(0);
    expect(api.sendEmailCode).toHaveBeenCalledWith("lan@example.com", false);
    expect(screen.getByRole("button", { name: "60s" })).toHaveProperty("disabled", true);
    await elapse(1_000);
    expect(screen.getByRole("button", { name: "59s" })).toBeTruthy();
    await elapse(59_000);
    expect(screen.getByRole("button", { name: "获取验证码" })).toHaveProperty("disabled", false);

    fireEvent.change(screen.getByPlaceholderText("请输入验证码"), { target: { value: "246810" } });
    fireEvent.click(screen.getByRole("button", { name: "登录" }));
    await elapse(0);
    expect(api.emailLogin).toHaveBeenCalledWith("lan@example.com", "246810");
    await settle(() => router.state.location.pathname === "/app/today");
    await settle(() => screen.queryByTitle("账号菜单") !== null);
  });
});
