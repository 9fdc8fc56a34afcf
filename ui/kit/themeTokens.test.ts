import { afterEach, describe, expect, it } from "vitest";
import { UI_PREFS_KEY } from "../data/uiPrefs";
import { createMemoryStorage } from "../data/webStorage";
import {
  APP_THEME_COLORS,
  applyWindowBackground,
  baseTokens,
  liveTokens,
  setLiveTokens,
  themeTokensFor,
  WINDOW_BACKGROUND_OPTIONS,
} from "./themeTokens";

/** Just enough of a document to receive style properties and marks. */
function fakeDocument() {
  const properties = new Map<string, string>();
  const dataset: Record<string, string> = {};
  const doc = { documentElement: { style: { setProperty: (name: string, value: string) => properties.set(name, value) }, dataset } };
  return { doc: doc as unknown as Document, properties, dataset };
}

function applyWith(prefs: unknown) {
  const storage = createMemoryStorage({ [UI_PREFS_KEY]: typeof prefs === "string" ? prefs : JSON.stringify(prefs) });
  const target = fakeDocument();
  applyWindowBackground(target.doc, storage);
  return target;
}

afterEach(() => {
  setLiveTokens({ ...baseTokens });
});

describe("theme tables", () => {
  it("has 21 themes with distinct ids and six-digit primaries, the default first", () => {
    expect(APP_THEME_COLORS).toHaveLength(21);
    expect(APP_THEME_COLORS[0]).toEqual({ id: "DEFAULT", label: "默认", primary: "#3376f3" });
    expect(new Set(APP_THEME_COLORS.map((theme) => theme.id)).size).toBe(21);
    for (const theme of APP_THEME_COLORS) expect(theme.primary).toMatch(/^#[0-9a-f]{6}$/);
  });

  it("lists the plain background first and the user's picture last", () => {
    expect(WINDOW_BACKGROUND_OPTIONS.map((option) => option.id)).toEqual([
      "gradient",
      "seacoast",
      "snowy-mountains",
      "sunset-mountains",
      "custom",
    ]);
  });
});

describe("themeTokensFor", () => {
  it("derives the primary family and backgrounds from the theme's primary colour", () => {
    const tokens = themeTokensFor("EMERALD_GREEN");
    expect(tokens).toMatchObject({
      primary: "#00c853",
      primaryDark: "#00a846",
      primaryDarker: "#008c3a",
      primaryLight: "#38d479",
      primarySoft: "#e3f9ec",
      primaryTint: "#d1f5e0",
      background: "#e4eee8",
      surfaceSubtle: "#e4eee8",
      surfaceHover: "#f4fdf7",
      borderFocus: "#00c853",
    });
    // everything else stays the base token
    expect(tokens.textPrimary).toBe(baseTokens.textPrimary);
    expect(tokens.surface).toBe("#ffffff");
  });

  it.each([["NOT_A_THEME"], [undefined], [42], ["default"]])("reads %j as the default theme", (id) => {
    expect(themeTokensFor(id)).toMatchObject({ primary: "#3376f3", background: "#fafafa", surfaceSubtle: "#fafafa" });
  });
});

describe("applyWindowBackground", () => {
  it("publishes the saved theme and makes it the live token set", () => {
    const { properties, dataset } = applyWith({ themeColor: "VIOLET" });
    expect(dataset).toEqual({ theme: "VIOLET", windowBackground: "gradient" });
    expect(properties.get("--vm-primary")).toBe("#9c27b0");
    expect(properties.get("--vm-palette-500")).toBe("#9c27b0");
    expect(properties.get("--vm-border-focus")).toBe("#9c27b0");
    expect(properties.get("--vm-surface")).toBe("#ffffff");
    expect(liveTokens().primary).toBe("#9c27b0");
  });

  it("turns the surfaces translucent over a picture and veils it in the background colour", () => {
    const { properties, dataset } = applyWith({ windowBackground: "seacoast" });
    expect(dataset.windowBackground).toBe("seacoast");
    expect(properties.get("--vm-surface")).toBe("rgba(255, 255, 255, 0.88)");
    expect(properties.get("--vm-surface-subtle")).toBe("rgba(250, 250, 250, 0.72)");
    expect(properties.get("--vm-window-veil")).toBe("rgba(250, 250, 250, 0.32)");
    expect(properties.get("--vm-window-veil-strength")).toBe("0.32");
    expect(properties.get("--vm-window-picture")).toBe("none");
  });

  it.each([
    ["the default", {}, "0.32"],
    ["a chosen strength", { windowBackgroundDim: 0.1 }, "0.1"],
    ["too strong a veil", { windowBackgroundDim: 5 }, "0.6"],
    ["a negative veil", { windowBackgroundDim: -1 }, "0"],
    ["a veil stored as text", { windowBackgroundDim: "0.5" }, "0.32"],
  ])("keeps %s within 0 to 0.6", (_, prefs, expected) => {
    const { properties } = applyWith({ windowBackground: "snowy-mountains", ...prefs });
    expect(properties.get("--vm-window-veil-strength")).toBe(expected);
  });

  it.each([
    ["a picture the app encoded", "data:image/jpeg;base64,/9j/4AAQSkZJRg==", 'url("data:image/jpeg;base64,/9j/4AAQSkZJRg==")'],
    ["none stored", undefined, "none"],
    ["text that would break out of url()", 'data:image/jpeg;base64,AA");} body{display:none', "none"],
    ["a remote address", "https://example.com/a.jpg", "none"],
  ])("shows the custom picture only for %s", (_, picture, expected) => {
    const { properties, dataset } = applyWith({ windowBackground: "custom", windowBackgroundCustom: picture });
    expect(dataset.windowBackground).toBe("custom");
    expect(properties.get("--vm-window-picture")).toBe(expected);
  });

  it("clears a stored custom picture from the window when another background is chosen", () => {
    const { properties } = applyWith({ windowBackground: "seacoast", windowBackgroundCustom: "data:image/jpeg;base64,AAAA" });
    expect(properties.get("--vm-window-picture")).toBe("none");
  });

  it.each([["{broken json"], [JSON.stringify({ themeColor: "PURPLE_RAIN", windowBackground: "beach" })]])(
    "falls back to the default look for %s",
    (stored) => {
      const { dataset, properties } = applyWith(stored);
      expect(dataset).toEqual({ theme: "DEFAULT", windowBackground: "gradient" });
      expect(properties.get("--vm-background")).toBe("#fafafa");
    },
  );
});
