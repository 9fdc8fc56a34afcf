import { App as AntApp, ConfigProvider, type ThemeConfig } from "antd";
import zhCN from "antd/locale/zh_CN";
import dayjs from "dayjs";
import "dayjs/locale/zh-cn";
import { useEffect, useState, type ReactNode } from "react";
import { liveTokens, WINDOW_BACKGROUND_CHANGE_EVENT, type ThemeTokens } from "../kit/themeTokens";

dayjs.locale("zh-cn");

/** The component kit's theme from our live tokens. */
export function antdTheme(tokens: Readonly<ThemeTokens>): ThemeConfig {
  return {
    token: {
      colorPrimary: tokens.primary,
      colorBgLayout: tokens.background,
      colorBgContainer: tokens.surface,
      colorBgElevated: tokens.surface,
      colorText: tokens.textDefault,
      colorTextHeading: tokens.textPrimary,
      colorTextSecondary: tokens.textSecondary,
      colorBorder: tokens.border,
      colorError: tokens.error,
      // The token's 12 px suits cards; inputs and buttons read better a little tighter.
      borderRadius: Math.min(tokens.radius, 10),
      fontFamily: tokens.fontFamily,
    },
  };
}

/** Theme and locale of the component kit; follows every appearance change of the window. */
export function AppProviders({ children }: { children: ReactNode }) {
  const [theme, setTheme] = useState(() => antdTheme(liveTokens()));

  useEffect(() => {
    const reread = () => setTheme(antdTheme(liveTokens()));
    window.addEventListener(WINDOW_BACKGROUND_CHANGE_EVENT, reread);
    return () => window.removeEventListener(WINDOW_BACKGROUND_CHANGE_EVENT, reread);
  }, []);

  return (
    // Buttons keep their texts exactly as written ("登录", not "登 录").
    <ConfigProvider locale={zhCN} theme={theme} button={{ autoInsertSpace: false }}>
      <AntApp className="app-root">{children}</AntApp>
    </ConfigProvider>
  );
}
