import { invoke, isDesktopRuntime } from "./runtime";

export interface DesktopAppInfo {
  version: string;
  platform: string;
  arch: string;
}

/** Outside the host there is no build to ask, so a browser stand-in is given. */
export function browserAppInfo(userAgent: string): DesktopAppInfo {
  return {
    version: "0.1.0",
    platform: /windows/i.test(userAgent) ? "windows" : "macos",
    arch: "unknown",
  };
}

export async function getDesktopAppInfo(): Promise<DesktopAppInfo> {
  if (!isDesktopRuntime()) return browserAppInfo(typeof navigator === "undefined" ? "" : navigator.userAgent);
  return invoke<DesktopAppInfo>("desktop_app_info");
}
