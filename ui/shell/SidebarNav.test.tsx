// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SidebarNav } from "./SidebarNav";

afterEach(cleanup);

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((done) => (resolve = done));
  return { promise, resolve };
}

describe("SidebarNav", () => {
  it("runs one sync at a time and spins while it runs", async () => {
    const run = deferred();
    const onSync = vi.fn(() => run.promise);
    render(<SidebarNav active="today" focusState="idle" onNavigate={() => {}} onSync={onSync} onOpenSettings={() => {}} />);
    const button = screen.getByTitle("同步数据");

    fireEvent.click(button);
    fireEvent.click(button);
    fireEvent.click(button);
    expect(onSync).toHaveBeenCalledTimes(1);
    expect(button.className).toContain("is-syncing");

    run.resolve();
    await vi.waitFor(() => expect(button.className).not.toContain("is-syncing"));
    fireEvent.click(button);
    expect(onSync).toHaveBeenCalledTimes(2);
  });

  it("is ready again after a failed sync", async () => {
    const onSync = vi.fn(() => Promise.reject(new Error("offline")));
    render(<SidebarNav active="today" focusState="idle" onNavigate={() => {}} onSync={onSync} onOpenSettings={() => {}} />);
    fireEvent.click(screen.getByTitle("同步数据"));
    await vi.waitFor(() => expect(screen.getByTitle("同步数据").className).not.toContain("is-syncing"));
    fireEvent.click(screen.getByTitle("同步数据"));
    expect(onSync).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["idle", "专注", "icons/nav-icon-tomato.svg", "24px"],
    ["running", "专注（计时中）", "icons/nav-icon-timer-running.svg", "25px"],
    ["paused", "专注（已暂停）", "icons/nav-icon-timer-running.svg", "25px"],
  ] as const)("shows the focus timer's state %s on the focus button", (state, title, icon, size) => {
    const { container } = render(
      <SidebarNav active="today" focusState={state} onNavigate={() => {}} onSync={async () => {}} onOpenSettings={() => {}} />,
    );
    const button = screen.getByTitle(title);
    const glyph = button.querySelector(".nav-icon") as HTMLElement;
    expect(glyph.dataset.src).toBe(icon);
    expect(glyph.style.width).toBe(size);
    expect(container.querySelectorAll("[title='今天'] .nav-icon")[0]).toHaveProperty("dataset.src", "icons/nav-icon-today-filled.svg");
  });

  it("marks the active page and navigates by id", () => {
    const onNavigate = vi.fn();
    render(<SidebarNav active="stats" focusState="idle" onNavigate={onNavigate} onSync={async () => {}} onOpenSettings={() => {}} />);
    expect(screen.getByTitle("统计").getAttribute("aria-current")).toBe("page");
    expect(screen.getByTitle("回顾").getAttribute("aria-current")).toBeNull();
    fireEvent.click(screen.getByTitle("回顾"));
    expect(onNavigate).toHaveBeenCalledWith("view");
  });
});
