import { describe, expect, it } from "vitest";
import { JsonText, messageText } from "./messageText";

describe("messageText", () => {
  it.each([
    ["plain values", { cmd: "x", args: { a: [1, "b"] } }],
    ["control characters", { cmd: "x", args: { s: "\u0000a\u001f" } }],
  ])("writes %s as JSON.stringify does", (_name, message) => {
    expect(messageText(message)).toBe(JSON.stringify(message));
  });

  it("splices JSON text in as written, wherever it sits", () => {
    const document = { todos: [{ id: "t1", title: "引号\"与\\反斜杠" }], n: 1.5 };
    const message = {
      cmd: "storage_save_snapshot",
      args: { input: { userId: "u1", data: new JsonText(JSON.stringify(document)) }, list: [new JsonText("[]")] },
    };
    const text = messageText(message);
    expect(JSON.parse(text)).toEqual({
      cmd: "storage_save_snapshot",
      args: { input: { userId: "u1", data: document }, list: [[]] },
    });
    expect(text).toContain(`"data":${JSON.stringify(document)}`);
  });
});
