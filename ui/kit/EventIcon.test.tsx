// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { EventIcon } from "./EventIcon";
import { registerIconSet } from "./iconSet";
import { MDI_ICON_PATHS } from "./mdiIcons";

beforeAll(() => registerIconSet());
afterEach(cleanup);

const drawn = (icon: string | null | undefined) => render(<EventIcon icon={icon} />).container.firstElementChild as HTMLElement;

describe("EventIcon", () => {
  it("draws a bundled set icon from its path", () => {
    const path = drawn("mdi:target").querySelector("svg path");
    expect(path?.getAttribute("d")).toBe(MDI_ICON_PATHS.target);
  });

  it.each([
    ["emoji:🏃", "🏃"],
    ["A", "A"],
    ["", "📌"],
    [null, "📌"],
    ["emoji:", "📌"],
    // a set icon we do not bundle, or another set, falls back instead of showing its key
    ["mdi:no-such-icon", "📌"],
    ["fa:star", "📌"],
  ])("shows %j as %s", (icon, text) => {
    const element = drawn(icon);
    expect(element.querySelector("svg")).toBeNull();
    expect(element.textContent).toBe(text);
  });
});
