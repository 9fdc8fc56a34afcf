/** The tray panel loads the same bundle with "?window=tray". */
export function isTrayWindow(search: string = typeof location === "undefined" ? "" : location.search): boolean {
  return new URLSearchParams(search).get("window") === "tray";
}
