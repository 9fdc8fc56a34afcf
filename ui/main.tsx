import { lazy, StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
import "./shell/base.css";
import { registerIconSet } from "./kit/iconSet";
import { currentWindow, isDesktopRuntime } from "./host/runtime";
import { applyWindowBackground } from "./kit/themeTokens";
import { installWindowDragging } from "./host/windowDrag";
import { isTrayWindow } from "./host/windowKind";

// Both windows load this file; each pulls in only its own application.
const MainApp = lazy(() => import("./shell/MainApp"));
const TrayApp = lazy(() => import("./tray/PlaceholderTray").then((module) => ({ default: module.PlaceholderTray })));

void registerIconSet();
applyWindowBackground();

const container = document.getElementById("app");
if (!container) throw new Error("App root not found");

const tray = isTrayWindow();
// The style sheet paints the main window's background only; the tray panel's window is clear.
document.documentElement.dataset.window = tray ? "tray" : "main";
if (isDesktopRuntime()) {
  document.documentElement.classList.add("velmora-desktop");
  if (!tray) installWindowDragging(document, () => currentWindow.startDragging());
}

createRoot(container).render(
  <StrictMode>
    <Suspense fallback={null}>{tray ? <TrayApp /> : <MainApp />}</Suspense>
  </StrictMode>,
);
