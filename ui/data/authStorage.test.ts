import { describe, expect, it } from "vitest";
import { AUTH_STORAGE_KEY, clearStoredAuth, loadStoredAuth, saveStoredAuth } from "./authStorage";
import { createMemoryStorage } from "./webStorage";

describe("stored account", () => {
  it("round-trips under its key and is removed on sign-out", () => {
    const storage = createMemoryStorage();
    const account = { token: "tok", user: { id: "u1", email: "a@b.c" } };
    saveStoredAuth(account, storage);
    expect(AUTH_STORAGE_KEY).toBe("velmora.desktop.auth");
    expect(JSON.parse(storage.getItem(AUTH_STORAGE_KEY) ?? "")).toEqual(account);
    expect(loadStoredAuth(storage)).toEqual(account);
    clearStoredAuth(storage);
    expect(loadStoredAuth(storage)).toBeNull();
  });

  it.each([
    ["{broken"],
    ['"tok"'],
    ['{"token":"","user":{}}'],
    ['{"token":"t"}'],
    ['{"token":5,"user":{}}'],
  ])("reads %j as no account", (text) => {
    expect(loadStoredAuth(createMemoryStorage({ [AUTH_STORAGE_KEY]: text }))).toBeNull();
  });
});
