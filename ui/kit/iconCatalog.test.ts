import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import {
  emojiRecommendedKeys,
  filterIconOptions,
  iconPickerTabs,
  iconSourceOfKey,
  normalizeEmojiCategory,
  optionsOfSource,
  taskListIconCategoryTabs,
  taskListIconOptions,
} from "./iconCatalog";
import { MDI_ICON_PATHS } from "./mdiIcons";

const UI_ROOT = resolve(import.meta.dirname, "..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    if (name === "node_modules" || name === "dist" || name.startsWith(".")) return [];
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    // Tests may name any key on purpose; what ships is what counts.
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe("the icon catalogue", () => {
  it("has 100 emoji and the set icons of eleven categories, one option per icon", () => {
    expect(optionsOfSource("emoji")).toHaveLength(100);
    const setCategories = new Set(optionsOfSource("icon").map((option) => option.category));
    expect([...setCategories].sort()).toEqual(
      ["creative", "entertainment", "finance", "health", "life", "social", "study", "todo", "tools", "travel", "work"],
    );
    expect(optionsOfSource("icon")).toHaveLength(572);
    const icons = taskListIconOptions.map((option) => option.icon);
    expect(new Set(icons).size).toBe(icons.length);
    expect(taskListIconOptions[0].icon.startsWith("emoji:")).toBe(true);
  });

  it("names keys and icons in their documented forms, with Chinese and English keywords", () => {
    for (const option of taskListIconOptions) {
      if (option.icon.startsWith("emoji:")) {
        expect(option.key).toMatch(/^emoji-[a-z]+$/);
        expect(option.keywords).toContain("emoji 表情 符号");
      } else {
        expect(option.icon).toMatch(/^mdi:[a-z0-9-]+$/);
        expect(option.key).toBe(`${option.category}-${option.icon.slice(4)}`);
      }
      expect(option.keywords).toMatch(/[\u4e00-\u9fff]/);
      expect(option.keywords).toMatch(/[a-z]/);
    }
    expect(taskListIconOptions.find((option) => option.key === "work-folder-wrench")?.icon).toBe("mdi:folder-wrench");
  });

  it("bundles every set icon the catalogue offers", () => {
    const missing = taskListIconOptions
      .filter((option) => option.icon.startsWith("mdi:"))
      .filter((option) => !MDI_ICON_PATHS[option.icon.slice(4)]);
    expect(missing).toEqual([]);
  });

  it("bundles every mdi: key named anywhere in the shipped code", () => {
    const used = new Set<string>();
    for (const file of sourceFiles(UI_ROOT)) {
      for (const match of readFileSync(file, "utf8").matchAll(/["'`]mdi:([a-z0-9-]+)["'`]/g)) used.add(match[1]);
    }
    expect(used.size).toBeGreaterThan(0);
    expect([...used].filter((name) => !MDI_ICON_PATHS[name])).toEqual([]);
    for (const path of Object.values(MDI_ICON_PATHS)) expect(path).toMatch(/^M[\d.,\sA-Za-z-]+$/);
  });

  it("recommends the sixteen named emoji, which all exist", () => {
    const emojiKeys = new Set(optionsOfSource("emoji").map((option) => option.key));
    expect(emojiRecommendedKeys.size).toBe(16);
    for (const key of emojiRecommendedKeys) expect(emojiKeys.has(key)).toBe(true);
    expect(filterIconOptions("emoji", "recommended", "").map((option) => option.key).sort()).toEqual([...emojiRecommendedKeys].sort());
  });
});

describe("picker tabs", () => {
  it("offers set icons only the categories that have some, recommended first, never Emoji", () => {
    expect(iconPickerTabs("icon").map((tab) => tab.label)).toEqual(
      ["推荐", "工作", "学习", "生活", "待办", "健康", "出行", "娱乐", "创作", "财务", "沟通", "工具"],
    );
  });

  it("groups emoji in their own categories under their own labels", () => {
    expect(iconPickerTabs("emoji").map((tab) => tab.label)).toEqual(
      ["推荐", "工作学习", "学习教育", "运动健身", "健康生活", "娱乐休闲", "美食餐饮", "自然植物", "科技设备"],
    );
    for (const tab of iconPickerTabs("emoji").filter((tab) => tab.id !== "recommended")) {
      expect(filterIconOptions("emoji", tab.id, "").length).toBeGreaterThan(0);
    }
    expect(taskListIconCategoryTabs).toHaveLength(17);
  });

  it.each([
    ["life", "health"],
    ["todo", "work"],
    ["travel", "nature"],
    ["creative", "entertainment"],
    ["finance", "work"],
    ["social", "work"],
    ["tools", "technology"],
    ["emoji", "work"],
    ["recommended", "work"],
    ["sport", "sport"],
  ] as const)("files an emoji of category %s without its own entry under %s", (category, expected) => {
    expect(normalizeEmojiCategory({ key: "emoji-unlisted", category })).toBe(expected);
  });

  it("prefers an emoji's own category", () => {
    expect(normalizeEmojiCategory({ key: "emoji-coffee", category: "emoji" })).toBe("food");
  });
});

describe("picker search", () => {
  const titles = (source: "icon" | "emoji", query: string) => filterIconOptions(source, "work", query).map((option) => option.icon);

  it("matches Chinese, English, icon keys and emoji, across every category of the source", () => {
    expect(titles("icon", "日历")).toEqual(expect.arrayContaining(["mdi:calendar-month-outline", "mdi:calendar-heart"]));
    expect(titles("icon", "BOOK")).toEqual(expect.arrayContaining(["mdi:book-outline", "mdi:bookshelf"]));
    expect(titles("icon", "folder-wrench")).toEqual(["mdi:folder-wrench"]);
    expect(titles("emoji", "😊")).toEqual(["emoji:😊"]);
    expect(titles("emoji", "电影")).toEqual(["emoji:🎬"]);
    expect(titles("emoji", "日历")).toEqual(["emoji:📅"]);
  });

  it("keeps each source to its own options", () => {
    expect(titles("icon", "😊")).toEqual([]);
    expect(titles("emoji", "mdi:")).toEqual([]);
  });

  it("without a query shows the tab's options", () => {
    const study = filterIconOptions("icon", "study", "  ");
    expect(study.length).toBe(52);
    expect(study.every((option) => option.category === "study")).toBe(true);
  });

  it("opens on the source of the current key", () => {
    expect(iconSourceOfKey("emoji:😄")).toBe("emoji");
    expect(iconSourceOfKey("mdi:target")).toBe("icon");
    expect(iconSourceOfKey("")).toBe("icon");
    expect(iconSourceOfKey(null)).toBe("icon");
  });
});
