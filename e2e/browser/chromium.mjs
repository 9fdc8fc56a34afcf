// Debian's Chromium driven by the UI's playwright-core, headless, with nothing of its own going
// on the network.
import { createRequire } from "node:module";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "../..");
const { chromium } = createRequire(join(root, "ui/package.json"))("playwright-core");

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function launchChromium() {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
}

/**
 * Waits until a dialog (or any element) has finished its opening animations. Playwright waits
 * for an element to hold still before clicking it, but on a busy machine an animation can stall
 * for two frames and pass that check half-way, and the click then lands beside the button.
 */
export async function settled(locator) {
  await locator.evaluate((element) =>
    Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished.catch(() => {}))),
  );
}
