import { useEffect, useState } from "react";
import { getDesktopAppInfo, type DesktopAppInfo } from "./appInfo";
import { emit, isDesktopRuntime, listen } from "./runtime";

// Stands in for the application shell until the real pages arrive; it shows
// that the host answers commands and delivers events.
export function PlaceholderMain() {
  const [info, setInfo] = useState<DesktopAppInfo | null>(null);
  const [lastEvent, setLastEvent] = useState<string>("");

  useEffect(() => {
    getDesktopAppInfo().then(setInfo, (error) => setLastEvent(String(error)));
    const unlisten = listen<string>("velmora-ping", ({ payload }) => setLastEvent(String(payload)));
    return () => {
      unlisten.then((stop) => stop());
    };
  }, []);

  return (
    <main style={{ fontFamily: "sans-serif", padding: 48, color: "#1f2937" }}>
      <h1 style={{ fontSize: 32, marginBottom: 8 }}>澜刻</h1>
      <p style={{ color: "#6b7280" }}>{isDesktopRuntime() ? "桌面版" : "网页版"}</p>
      {info && (
        <dl data-testid="app-info">
          <dt>版本</dt>
          <dd>{info.version}</dd>
          <dt>平台</dt>
          <dd>{info.platform}</dd>
          <dt>架构</dt>
          <dd>{info.arch}</dd>
        </dl>
      )}
      <button type="button" onClick={() => emit("velmora-ping", new Date().toLocaleTimeString("zh-CN"))}>
        发送测试事件
      </button>
      {lastEvent && <p data-testid="last-event">收到事件：{lastEvent}</p>}
    </main>
  );
}
