import { describe, expect, it } from "vitest";
import { UI_PREFS_KEY, loadUiPrefs, saveUiPrefs } from "./uiPrefs";
import { createMemoryStorage } from "./webStorage";

describe("view preferences", () => {
  it.each([
    ["missing", undefined],
    ["not JSON", "{oops"],
    ["an array", "[1,2]"],
    ["a number", "3"],
  ])("read as none when the stored text is %s", (_, text) => {
    const storage = createMemoryStorage(text === undefined ? {} : { [UI_PREFS_KEY]: text });
    expect(loadUiPrefs(storage)).toEqual({});
  });

  it("merges a change over the stored preferences, keeping other features' keys", () => {
    const storage = createMemoryStorage({ [UI_PREFS_KEY]: JSON.stringify({ themeColor: "TEAL", viewMode: "day" }) });
    saveUiPrefs({ viewMode: "month" }, storage);
    saveUiPrefs({ todoViewMode: "board" }, storage);
    expect(loadUiPrefs(storage)).toEqual({ themeColor: "TEAL", viewMode: "month", todoViewMode: "board" });
  });

  it("keeps going when the storage refuses the write", () => {
    const storage = { ...createMemoryStorage(), setItem: () => { throw new Error("quota"); } };
    expect(() => saveUiPrefs({ viewMode: "week" }, storage)).not.toThrow();
  });
});
