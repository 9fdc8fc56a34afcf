import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { isTrayWindow } from "./shell/windowKind";
import { PlaceholderMain } from "./shell/PlaceholderMain";
import { PlaceholderTray } from "./tray/PlaceholderTray";

const container = document.getElementById("app");
if (!container) throw new Error("App root not found");

createRoot(container).render(
  <StrictMode>{isTrayWindow() ? <PlaceholderTray /> : <PlaceholderMain />}</StrictMode>,
);
