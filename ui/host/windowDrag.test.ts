// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installWindowDragging, shouldStartWindowDrag } from "./windowDrag";

afterEach(() => {
  document.body.innerHTML = "";
});

function page(html: string): HTMLElement {
  document.body.innerHTML = `<div data-window-drag-region="true" id="region">${html}</div>`;
  return document.getElementById("region")!;
}

const press = (target: EventTarget | null, extra: Partial<MouseEventInit> = {}) => ({
  button: 0,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  target,
  ...extra,
});

describe("shouldStartWindowDrag", () => {
  it("drags from the free parts of a drag region, text included", () => {
    const region = page(`<div id="free"><span id="text">标题</span></div>`);
    expect(shouldStartWindowDrag(press(region))).toBe(true);
    expect(shouldStartWindowDrag(press(document.getElementById("text")))).toBe(true);
    expect(shouldStartWindowDrag(press(document.getElementById("text")!.firstChild))).toBe(true);
  });

  it.each([
    `<a href="#"><span id="t">link</span></a>`,
    `<button><svg><path id="t"/></svg></button>`,
    `<input id="t">`,
    `<select id="t"></select>`,
    `<textarea id="t"></textarea>`,
    `<label><span id="t">label</span></label>`,
    `<details><summary id="t">more</summary></details>`,
    `<iframe id="t"></iframe>`,
    `<div role="button"><span id="t">x</span></div>`,
    `<div role="link" id="t"></div>`,
    `<div role="menuitem" id="t"></div>`,
    `<div role="textbox" id="t"></div>`,
    `<div contenteditable="true"><p id="t">edit</p></div>`,
    `<div contenteditable=""><p id="t">edit</p></div>`,
    `<div data-no-window-drag><span id="t">card</span></div>`,
  ])("leaves %s to the page", (html) => {
    page(html);
    expect(shouldStartWindowDrag(press(document.getElementById("t")))).toBe(false);
  });

  it("still drags from a non-editable part marked contenteditable=false", () => {
    page(`<div contenteditable="false"><p id="t">fixed</p></div>`);
    expect(shouldStartWindowDrag(press(document.getElementById("t")))).toBe(true);
  });

  it("drags nowhere outside a region or inside a part cut out of one", () => {
    page(`<main data-window-drag-region="false"><p id="t">panel</p></main>`);
    expect(shouldStartWindowDrag(press(document.getElementById("t")))).toBe(false);
    document.body.innerHTML = `<p id="outside">page</p>`;
    expect(shouldStartWindowDrag(press(document.getElementById("outside")))).toBe(false);
    expect(shouldStartWindowDrag(press(null))).toBe(false);
  });

  it.each([
    [{ button: 1 }],
    [{ button: 2 }],
    [{ metaKey: true }],
    [{ ctrlKey: true }],
    [{ altKey: true }],
    [{ shiftKey: true }],
  ])("ignores a press with %j", (extra) => {
    const region = page("");
    expect(shouldStartWindowDrag(press(region, extra))).toBe(false);
  });
});

describe("installWindowDragging", () => {
  it("starts a native drag for a plain press and stops listening when removed", () => {
    const region = page(`<button id="b">ok</button>`);
    const startDragging = vi.fn(async () => {});
    const remove = installWindowDragging(document, startDragging);

    const drag = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 });
    region.dispatchEvent(drag);
    expect(startDragging).toHaveBeenCalledTimes(1);
    expect(drag.defaultPrevented).toBe(true);

    const click = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 });
    document.getElementById("b")!.dispatchEvent(click);
    expect(startDragging).toHaveBeenCalledTimes(1);
    expect(click.defaultPrevented).toBe(false);

    remove();
    region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    expect(startDragging).toHaveBeenCalledTimes(1);
  });

  it("swallows a refused drag", async () => {
    const region = page("");
    const refused = vi.fn(() => Promise.reject("no window"));
    const remove = installWindowDragging(document, refused);
    region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    await Promise.resolve();
    expect(refused).toHaveBeenCalled();
    remove();
  });
});
