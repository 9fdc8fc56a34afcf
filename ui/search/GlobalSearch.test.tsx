// @vitest-environment jsdom
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeApi, renderApp, signedInStorage } from "../shell/storeTestKit";

afterEach(cleanup);

const DOC = {
  task_lists: [
    { id: "l1", name: "好好工作", type: "NORMAL", status: "active" },
    { id: "l2", name: "生活待办", type: "TODO", status: "active" },
  ],
  todos: [
    { id: "t1", task_list_id: "l2", name: "买牛奶", updated_at: 20 },
    { id: "t2", task_list_id: "l2", name: "买水果", updated_at: 30 },
  ],
  event_records: [{ id: "r1", event_id: "nope", start_timestamp: 10, property_values: "{}" }],
};

async function shellAtToday() {
  const mounted = renderApp({ path: "/app/today", api: fakeApi(DOC), storage: signedInStorage() });
  const box = await screen.findByRole("combobox", { name: "全局搜索" }, { timeout: 5_000 });
  // Wait for the document to arrive from the service.
  await waitFor(() => {
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(screen.getAllByRole("option")).toHaveLength(3);
  });
  return { ...mounted, box };
}

describe("the global search box", { timeout: 20_000 }, () => {
  it("opens on Ctrl+K with the recent items, walks them with the arrows and opens one with Enter", async () => {
    const { box, router } = await shellAtToday();
    expect(document.activeElement).toBe(box);
    expect(screen.getByText("最近内容")).toBeTruthy();
    expect(screen.getByText("⌘ K")).toBeTruthy();

    fireEvent.change(box, { target: { value: "买" } });
    expect(screen.getByText("搜索“买”")).toBeTruthy();
    expect(screen.getByText("2 个结果")).toBeTruthy();
    const options = () => screen.getAllByRole("option").map((row) => row.getAttribute("aria-selected"));
    expect(options()).toEqual(["true", "false"]);
    fireEvent.keyDown(box, { key: "ArrowDown" });
    fireEvent.keyDown(box, { key: "ArrowDown" });
    expect(options()).toEqual(["false", "true"]);
    fireEvent.keyDown(box, { key: "ArrowUp" });
    fireEvent.keyDown(box, { key: "ArrowUp" });
    expect(options()).toEqual(["true", "false"]);
    fireEvent.keyDown(box, { key: "ArrowDown" });

    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() => expect(router.state.location.pathname).toBe("/app/tasks"));
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("shows the empty state, clears, and closes on Escape and on a click outside", async () => {
    const { box } = await shellAtToday();
    fireEvent.change(box, { target: { value: "不存在的词" } });
    expect(screen.getByText("没有找到相关内容")).toBeTruthy();
    expect(screen.getByText("试试名称、备注、日期、完成量或记录属性")).toBeTruthy();
    expect(screen.getByText("0 个结果")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "清空搜索" }));
    expect((box as HTMLInputElement).value).toBe("");
    expect(screen.getAllByRole("option")).toHaveLength(3);

    fireEvent.keyDown(box, { key: "Escape" });
    expect(screen.queryByText("最近内容")).toBeNull();
    expect(document.activeElement).not.toBe(box);

    fireEvent.keyDown(window, { key: "K", metaKey: true });
    expect(screen.getByText("最近内容")).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByText("最近内容")).toBeNull();
  });
});
