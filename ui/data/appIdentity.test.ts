import { describe, expect, it } from "vitest";
import { APP_VERSION_CODE, browserPlatform, versionCodeFromName } from "./appIdentity";

describe("identity", () => {
  it.each([
    ["1.17.0", "11700"],
    ["1.2.3", "10203"],
    ["1", "10000"],
    ["1.x.3", "10003"],
    ["2.0.1-beta", "20000"],
    ["", "0"],
    ["99999999999999999999.0.0", "999999999999999999990000"],
  ])("version %j has code %s", (name, code) => {
    expect(versionCodeFromName(name)).toBe(code);
  });

  it("sends the code of this build", () => {
    expect(APP_VERSION_CODE).toBe("11700");
  });

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["Mozilla/5.0 (X11; CrOS aarch64)", "web"],
  ])("user agent %j is platform %s", (agent, platform) => {
    expect(browserPlatform(agent)).toBe(platform);
  });
});
