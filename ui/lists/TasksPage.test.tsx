// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { UI_PREFS_KEY } from "../data/uiPrefs";
import { fakeApi, renderApp, signedInStorage } from "../shell/storeTestKit";

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const DOC = {
  task_lists: [
    { id: "l1", name: "好好工作", type: "NORMAL", status: "active", icon: "emoji:💼", sort_order: 0 },
    { id: "l2", name: "家务", type: "TODO", status: "active", sort_order: 1 },
  ],
  todos: [{ id: "t1", task_list_id: "l2", name: "洗衣服", status: "active" }],
};

async function tasksPage(document: object = DOC) {
  const api = fakeApi(document);
  const mounted = renderApp({ path: "/app/tasks", api, storage: signedInStorage() });
  await screen.findByRole("heading", { name: "事项" }, { timeout: 5_000 });
  return { ...mounted, api };
}

const section = (name: string) => screen.getByRole("region", { name });
const uploadedLists = (api: ReturnType<typeof fakeApi>) =>
  api.uploadSync.mock.calls.flatMap((call) => ((call as unknown[])[1] as { task_lists?: unknown[] }).task_lists ?? []);

describe("TasksPage", { timeout: 20_000 }, () => {
  it("says so when there is no list at all", async () => {
    await tasksPage({});
    await screen.findByText("还没有可用清单");
    expect(screen.getByText("同步后会展示普通清单和待办清单。")).toBeTruthy();
    expect(screen.getByText("暂无清单")).toBeTruthy();
  });

  it("lists each kind in its section and shows the selected list", async () => {
    await tasksPage();
    await within(section("待办清单")).findByText("家务");
    expect(within(section("普通清单")).getByText("好好工作")).toBeTruthy();
    expect(within(section("目标清单")).queryAllByRole("button", { name: /^(?!新建)/ })).toHaveLength(0);
    fireEvent.click(within(section("待办清单")).getByText("家务"));
    await screen.findByText(/待办清单 · 1 项待办/);
    expect(screen.getByTitle("四象限视图")).toBeTruthy();
  });

  it("resizes the sidebar within 240 to 500 pixels and keeps the width on release", async () => {
    await tasksPage();
    const resizer = screen.getByRole("separator", { name: "调整清单栏宽度" });
    const sidebar = document.querySelector(".tasks-page-sidebar") as HTMLElement;
    expect(sidebar.style.width).toBe("280px");
    fireEvent.mouseDown(resizer, { button: 0, clientX: 300 });
    fireEvent.mouseMove(window, { clientX: 360 });
    expect(sidebar.style.width).toBe("340px");
    fireEvent.mouseMove(window, { clientX: 2_000 });
    expect(sidebar.style.width).toBe("500px");
    expect(localStorage.getItem(UI_PREFS_KEY)).toBeNull();
    fireEvent.mouseUp(window);
    expect(JSON.parse(localStorage.getItem(UI_PREFS_KEY) ?? "{}").sidebarWidth).toBe(500);
    fireEvent.mouseMove(window, { clientX: 0 });
    expect(sidebar.style.width).toBe("500px");
  });

  it("starts from the saved width", async () => {
    localStorage.setItem(UI_PREFS_KEY, JSON.stringify({ sidebarWidth: 120 }));
    await tasksPage();
    expect((document.querySelector(".tasks-page-sidebar") as HTMLElement).style.width).toBe("240px");
  });

  it("creates a list of the requested kind, with the kind's icon until one is picked", async () => {
    const { api } = await tasksPage();
    fireEvent.click(screen.getByTitle("新建目标清单"));
    const editor = await screen.findByRole("dialog");
    within(editor).getByText("新建清单");
    expect(within(editor).getByRole("radio", { name: /目标清单/ }).getAttribute("aria-checked")).toBe("true");
    expect(within(editor).getByPlaceholderText("如：2026 年度目标")).toBeTruthy();
    const iconButton = within(editor).getByTitle("选择图标");
    expect(iconButton.querySelector("[data-icon]")?.getAttribute("data-icon")).toBe("mdi:target");

    fireEvent.click(within(editor).getByRole("radio", { name: /普通清单/ }));
    expect(within(editor).getByPlaceholderText("如：好好工作")).toBeTruthy();
    expect(iconButton.querySelector("[data-icon]")?.getAttribute("data-icon")).toBe("mdi:briefcase-outline");

    fireEvent.click(iconButton);
    const picker = await screen.findByText("选择图标", { selector: "h2" });
    const panel = picker.closest(".icon-picker") as HTMLElement;
    fireEvent.click(within(panel).getByRole("tab", { name: "Emoji" }));
    expect(within(panel).getByText(/^\d+ 个可选$/).textContent).toBe("16 个可选");
    fireEvent.change(within(panel).getByPlaceholderText("搜索：学习 / 电影 / 日历 / 😊"), { target: { value: "zzz" } });
    expect(within(panel).getByText("没有匹配的图标")).toBeTruthy();
    fireEvent.change(within(panel).getByPlaceholderText("搜索：学习 / 电影 / 日历 / 😊"), { target: { value: "book" } });
    fireEvent.click(within(panel).getByTitle("书籍 · emoji:📚"));
    await waitFor(() => expect(iconButton.querySelector("[data-icon]")?.getAttribute("data-icon")).toBe("emoji:📚"));

    fireEvent.click(within(editor).getByRole("radio", { name: /待办清单/ }));
    expect(iconButton.querySelector("[data-icon]")?.getAttribute("data-icon")).toBe("emoji:📚");
    fireEvent.change(within(editor).getByPlaceholderText("如：生活待办"), { target: { value: "周末" } });
    fireEvent.click(within(editor).getByRole("button", { name: "保存" }));

    await waitFor(() => expect(uploadedLists(api)).toHaveLength(1));
    expect(uploadedLists(api)[0]).toMatchObject({ name: "周末", type: "TODO", icon: "emoji:📚", status: "active" });
    await within(section("待办清单")).findByText("周末");
  });

  it("renames a list from its context menu and keeps its kind and icon", async () => {
    const { api } = await tasksPage();
    const entry = await within(section("普通清单")).findByText("好好工作");
    fireEvent.contextMenu(entry);
    fireEvent.click(await screen.findByText("编辑"));
    const editor = await screen.findByRole("dialog");
    within(editor).getByText("编辑清单");
    expect(within(editor).queryByText("清单类型")).toBeNull();
    const name = within(editor).getByDisplayValue("好好工作");
    fireEvent.change(name, { target: { value: "认真工作" } });
    await act(async () => {
      fireEvent.click(within(editor).getByRole("button", { name: "保存" }));
    });
    await waitFor(() => expect(uploadedLists(api)).toHaveLength(1));
    expect(uploadedLists(api)[0]).toMatchObject({ id: "l1", name: "认真工作", type: "NORMAL", icon: "emoji:💼" });
  });
});
