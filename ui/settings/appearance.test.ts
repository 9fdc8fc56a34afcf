import { describe, expect, it } from "vitest";
import { loadUiPrefs, UI_PREFS_KEY } from "../data/uiPrefs";
import { createMemoryStorage, type KeyValueStorage } from "../data/webStorage";
import { WINDOW_BACKGROUND_CHANGE_EVENT } from "../kit/themeTokens";
import { setThemeColor, setWindowBackground } from "./appearance";
import { pictureFileProblem, scaledSize } from "./backgroundPicture";

function target(storage: KeyValueStorage) {
  const dataset: Record<string, string> = {};
  const properties = new Map<string, string>();
  const announced: string[] = [];
  const doc = { documentElement: { dataset, style: { setProperty: (name: string, value: string) => properties.set(name, value) } } };
  return {
    dataset,
    properties,
    announced,
    target: { storage, doc: doc as unknown as Document, events: { dispatchEvent: (event: Event) => announced.push(event.type) > 0 } },
  };
}

const PICTURE = "data:image/jpeg;base64,/9j/AAAA";

describe("appearance choices", () => {
  it("choosing a theme over a picture goes back to the plain background and announces it", () => {
    const storage = createMemoryStorage({ [UI_PREFS_KEY]: JSON.stringify({ windowBackground: "seacoast", windowBackgroundDim: 0.2 }) });
    const { dataset, properties, announced, target: where } = target(storage);
    setThemeColor("TEAL", where);
    expect(loadUiPrefs(storage)).toEqual({ themeColor: "TEAL", windowBackground: "gradient", windowBackgroundDim: 0.2 });
    expect(dataset).toEqual({ theme: "TEAL", windowBackground: "gradient" });
    expect(properties.get("--vm-primary")).toBe("#009688");
    expect(announced).toEqual([WINDOW_BACKGROUND_CHANGE_EVENT]);
  });

  it("stores the picture and the veil with the background", () => {
    const storage = createMemoryStorage();
    const { dataset, properties, target: where } = target(storage);
    expect(setWindowBackground("custom", PICTURE, 0.4, where)).toBe(true);
    expect(loadUiPrefs(storage)).toEqual({ windowBackground: "custom", windowBackgroundCustom: PICTURE, windowBackgroundDim: 0.4 });
    expect(dataset.windowBackground).toBe("custom");
    expect(properties.get("--vm-window-picture")).toBe(`url("${PICTURE}")`);
    // a later change of the veil alone keeps the stored picture
    setWindowBackground("custom", undefined, 0.1, where);
    expect(loadUiPrefs(storage)).toMatchObject({ windowBackgroundCustom: PICTURE, windowBackgroundDim: 0.1 });
  });

  it("keeps the current background when the picture does not fit in the storage", () => {
    const memory = createMemoryStorage({ [UI_PREFS_KEY]: JSON.stringify({ windowBackground: "snowy-mountains" }) });
    const full: KeyValueStorage = {
      ...memory,
      setItem: (key, value) => {
        if (value.length > 200) throw new Error("QuotaExceededError");
        memory.setItem(key, value);
      },
    };
    const { dataset, announced, target: where } = target(full);
    expect(setWindowBackground("custom", `${PICTURE}${"A".repeat(400)}`, undefined, where)).toBe(false);
    expect(loadUiPrefs(full)).toEqual({ windowBackground: "snowy-mountains" });
    expect(dataset.windowBackground).toBe("snowy-mountains");
    expect(announced).toEqual([WINDOW_BACKGROUND_CHANGE_EVENT]);
  });
});

describe("the user's picture", () => {
  it.each([
    [3840, 2160, 1920, 1080],
    [1920, 1200, 1920, 1200],
    [1000, 700, 1000, 700],
    [4000, 3001, 1920, 1440],
    [5000, 1, 1920, 1],
  ])("%d × %d is stored at %d × %d", (width, height, storedWidth, storedHeight) => {
    expect(scaledSize(width, height)).toEqual({ width: storedWidth, height: storedHeight });
  });

  it.each([
    [{ type: "image/png", size: 1024 }, null],
    [{ type: "text/plain", size: 10 }, "请选择图片文件"],
    [{ type: "", size: 10 }, "请选择图片文件"],
    [{ type: "image/jpeg", size: 41 * 1024 * 1024 }, "图片文件过大，请选择 40MB 以内的图片"],
  ])("a file %j: %s", (file, problem) => {
    expect(pictureFileProblem(file)).toBe(problem);
  });
});
