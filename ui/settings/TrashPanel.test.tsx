// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { doc } from "../data/actions/testFixtures";
import { AppProviders } from "../shell/AppProviders";
import { TrashPanel } from "./TrashPanel";

const now = Date.now();
const data = doc({
  task_lists: [
    { id: "T", name: "周末", type: "TODO", status: "deleted", updated_at: now - 60_000 },
    { id: "N", name: "读书会", type: "NORMAL", status: "deleted", updated_at: now - 120_000 },
  ],
  todos: [{ id: "t1", name: "洗车", task_list_id: "T", status: "deleted", updated_at: now - 60_000 }],
  focus_items: [{ id: "e1", name: "书评", task_list_id: "N", status: "deleted", updated_at: now - 3_600_000 }],
});

function show() {
  const calls = { onRestore: vi.fn(), onDelete: vi.fn(), onEmpty: vi.fn() };
  render(
    <AppProviders>
      <TrashPanel data={data} {...calls} />
    </AppProviders>,
  );
  return calls;
}

const rowOf = (name: string) => screen.getByRole("listitem", { name });
const dialogWith = async (text: string) => {
  await waitFor(() => expect(screen.getByText(text)).toBeTruthy());
  return screen.getByText(text).closest(".ant-modal") as HTMLElement;
};

afterEach(cleanup);

describe("TrashPanel", () => {
  it("refuses to restore an event whose list is deleted, and changes nothing", async () => {
    const calls = show();
    fireEvent.click(within(rowOf("书评")).getByRole("button", { name: "恢复" }));
    const box = await dialogWith("该事件所在的清单「读书会」已被删除，无法单独恢复。");
    fireEvent.click(within(box).getByRole("button", { name: "知道了" }));
    expect(calls.onRestore).not.toHaveBeenCalled();
  });

  it("restores a todo together with its deleted list once confirmed", async () => {
    const calls = show();
    fireEvent.click(within(rowOf("洗车")).getByRole("button", { name: "恢复" }));
    const box = await dialogWith("该待办所属的清单「周末」已被删除。恢复此待办将同时恢复该清单。");
    fireEvent.click(within(box).getByRole("button", { name: "确定" }));
    await waitFor(() => expect(calls.onRestore).toHaveBeenCalledWith(expect.objectContaining({ id: "t1", kind: "todo" }), true));
  });

  it("deletes a list for good and empties the trash only after confirming", async () => {
    const calls = show();
    fireEvent.click(within(rowOf("周末")).getByRole("button", { name: "清除" }));
    const box = await dialogWith("确定要永久删除待办清单「周末」吗？（包括其中的所有内容）此操作不可撤销。");
    fireEvent.click(within(box).getByRole("button", { name: "取消" }));
    expect(calls.onDelete).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "清空" }));
    const emptying = await dialogWith("确定要永久删除所有项目吗？此操作不可撤销。");
    fireEvent.click(within(emptying).getByRole("button", { name: "清空" }));
    await waitFor(() => expect(calls.onEmpty).toHaveBeenCalledTimes(1));
  });
});
