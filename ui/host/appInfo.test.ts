import { describe, expect, it } from "vitest";
import { browserAppInfo } from "./appInfo";

describe("browserAppInfo", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "macos"],
    ["something WINDOWS something", "windows"],
  ])("%s gives platform %s", (agent, platform) => {
    expect(browserAppInfo(agent)).toEqual({ version: "0.1.0", platform, arch: "unknown" });
  });
});
