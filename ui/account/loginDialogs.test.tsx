// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ReactNode } from "react";
import { createInitialWeChatQrLoginState, type WeChatQrLoginState } from "../data/appState";
import { AppProviders } from "../shell/AppProviders";
import { EmailLoginDialog } from "./EmailLoginDialog";
import { WeChatQrLoginDialog } from "./WeChatQrLoginDialog";

afterEach(cleanup);

/** With the application's kit settings, so buttons read as the app shows them. */
const show = (ui: ReactNode) => render(<AppProviders>{ui}</AppProviders>);

function emailDialog(overrides: Partial<Parameters<typeof EmailLoginDialog>[0]> = {}) {
  const props = {
    open: true,
    email: "lan@example.com",
    code: "",
    cooldown: 0,
    busy: false,
    onEmailChange: vi.fn(),
    onCodeChange: vi.fn(),
    onSendCode: vi.fn(),
    onLogin: vi.fn(),
    onClose: vi.fn(),
    ...overrides,
  };
  show(<EmailLoginDialog {...props} />);
  return props;
}

describe("EmailLoginDialog", () => {
  it("shows its texts and hands every field and button to the store", () => {
    const props = emailDialog();
    expect(screen.getByText("邮箱登录")).toBeTruthy();
    expect(screen.getByText("输入验证码后即可登录账号。")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("请输入邮箱地址"), { target: { value: "a@b.c" } });
    fireEvent.change(screen.getByPlaceholderText("请输入验证码"), { target: { value: "1234" } });
    fireEvent.click(screen.getByRole("button", { name: "获取验证码" }));
    fireEvent.click(screen.getByRole("button", { name: "登录" }));
    fireEvent.click(screen.getByRole("button", { name: "关闭邮箱登录" }));
    expect(props.onEmailChange).toHaveBeenCalledWith("a@b.c");
    expect(props.onCodeChange).toHaveBeenCalledWith("1234");
    expect(props.onSendCode).toHaveBeenCalledTimes(1);
    expect(props.onLogin).toHaveBeenCalledTimes(1);
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect((screen.getByPlaceholderText("请输入邮箱地址") as HTMLInputElement).type).toBe("email");
    expect(screen.getByPlaceholderText("请输入验证码").getAttribute("inputmode")).toBe("numeric");
  });

  it("counts the cooldown down on the send button, which is disabled meanwhile", () => {
    const props = emailDialog({ cooldown: 42 });
    const button = screen.getByRole("button", { name: "42s" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    expect(props.onSendCode).not.toHaveBeenCalled();
  });

  it("says it is signing in and takes no second press while busy", () => {
    const props = emailDialog({ busy: true });
    const button = screen.getByRole("button", { name: "登录中..." }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.keyDown(screen.getByPlaceholderText("请输入验证码"), { key: "Enter", keyCode: 13 });
    expect(props.onLogin).not.toHaveBeenCalled();
  });
});

function qrDialog(state: Partial<WeChatQrLoginState>) {
  const onRefresh = vi.fn();
  const onClose = vi.fn();
  show(<WeChatQrLoginDialog qr={{ ...createInitialWeChatQrLoginState(), open: true, ...state }} onRefresh={onRefresh} onClose={onClose} />);
  return { onRefresh, onClose };
}

describe("WeChatQrLoginDialog", () => {
  it("shows nothing while the QR state is closed", () => {
    show(<WeChatQrLoginDialog qr={createInitialWeChatQrLoginState()} onRefresh={() => {}} onClose={() => {}} />);
    expect(screen.queryByText("微信二维码登录")).toBeNull();
  });

  it.each([
    [{ loading: true, imageUrl: "https://s/qr.png" }, "二维码加载中...", "请使用微信扫描二维码授权登录"],
    [{ imageUrl: "" }, "二维码暂不可用", "请使用微信扫描二维码授权登录"],
    [{ imageUrl: "https://s/qr.png", scanned: true }, "等待确认", "已扫码，请在微信中确认登录"],
  ])("state %j shows %s", (state, shown, instruction) => {
    qrDialog(state);
    expect(screen.getByText("微信二维码登录")).toBeTruthy();
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByText(instruction)).toBeTruthy();
  });

  it("shows the code, refreshes it on a click and closes", () => {
    const { onRefresh, onClose } = qrDialog({ imageUrl: "https://s/qr.png", error: "二维码加载失败，请点击重试" });
    expect((screen.getByAltText("微信登录二维码") as HTMLImageElement).src).toBe("https://s/qr.png");
    expect(screen.getByRole("alert").textContent).toBe("二维码加载失败，请点击重试");
    fireEvent.click(screen.getByRole("button", { name: "刷新微信登录二维码" }));
    fireEvent.click(screen.getByRole("button", { name: "关闭微信二维码登录" }));
    expect(onRefresh).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("cannot be refreshed while loading", () => {
    const { onRefresh } = qrDialog({ loading: true });
    const square = screen.getByRole("button", { name: "刷新微信登录二维码" }) as HTMLButtonElement;
    expect(square.disabled).toBe(true);
    fireEvent.click(square);
    expect(onRefresh).not.toHaveBeenCalled();
  });
});
