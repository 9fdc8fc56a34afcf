// One source of "now" for every pure module, so tests can pin the date.
let nowProvider: () => number = () => Date.now();

export function now(): number {
  return nowProvider();
}

export function today(): Date {
  return new Date(nowProvider());
}

/** Test hook: fixes the clock until `resetClock` is called. */
export function setClock(provider: () => number): void {
  nowProvider = provider;
}

export function resetClock(): void {
  nowProvider = () => Date.now();
}
