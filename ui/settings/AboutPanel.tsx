import { Button, Progress } from "antd";
import { useEffect, useRef, useState } from "react";
import { getDesktopAppInfo } from "../host/appInfo";
import { checkDesktopUpdate, downloadDesktopUpdate, type DesktopUpdateInfo } from "../update/updater";
import { upgradeButtonText } from "../update/updateText";
import {
  DOWNLOAD_STARTING,
  formatDownloadProgress,
  updateStatusText,
  type DownloadProgress,
  type UpdateStatus,
} from "../update/updateText";

function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error && failure.message) return failure.message;
  const text = typeof failure === "string" ? failure : "";
  return text || fallback;
}

/** The version of this program and its updates: checked on opening, again on request. */
export function AboutPanel({ baseUrl }: { baseUrl: string }) {
  const [status, setStatus] = useState<UpdateStatus>("idle");
  const [version, setVersion] = useState<string | null>(null);
  const [update, setUpdate] = useState<DesktopUpdateInfo | null>(null);
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const [error, setError] = useState("");
  // A check answered after the panel closed or after a newer check must not land.
  const checkRun = useRef(0);

  const check = async () => {
    const run = ++checkRun.current;
    setStatus("checking");
    setError("");
    setProgress(null);
    try {
      if (version === null) {
        const info = await getDesktopAppInfo();
        if (run === checkRun.current) setVersion(info.version);
      }
      const answer = await checkDesktopUpdate(baseUrl);
      if (run !== checkRun.current) return;
      const found = answer.has_update === true;
      setUpdate(found ? answer : null);
      setStatus(found ? "available" : "latest");
    } catch (failure) {
      if (run !== checkRun.current) return;
      setStatus("error");
      setError(failureText(failure, "检查更新失败"));
    }
  };

  useEffect(() => {
    void check();
    return () => {
      checkRun.current += 1;
    };
  }, [baseUrl]);

  const upgrade = async () => {
    if (!update || status === "downloading") return;
    setStatus("downloading");
    setError("");
    setProgress(DOWNLOAD_STARTING);
    try {
      await downloadDesktopUpdate(update, setProgress);
      setStatus("downloaded");
    } catch (failure) {
      setStatus("error");
      setError(failureText(failure, "下载安装包失败"));
    }
  };

  const checking = status === "checking";
  const downloading = status === "downloading";
  const versionName = String(update?.version_name ?? "");

  return (
    <section className="settings-section about-panel" aria-label="关于我们">
      <div className="about-identity">
        <img className="about-icon" src="app-icon.png" alt="" width={72} height={72} />
        <h3 className="about-name">澜刻</h3>
        <p className="about-version">当前版本 {version ?? "读取中…"}</p>
      </div>
      <div className="about-update" aria-live="polite">
        <div className="about-update-head">
          <h4>{update?.title ? String(update.title) : "软件更新"}</h4>
          {update?.is_force_update === true ? <span className="about-force">重要更新</span> : null}
        </div>
        <p className="about-update-status">{update ? `发现新版本 ${versionName}` : updateStatusText(status)}</p>
        {update?.message ? <p className="about-update-message">{String(update.message)}</p> : null}
        {downloading ? (
          <div className="about-progress">
            <Progress percent={progress?.percent ?? 0} showInfo={false} size="small" />
            <span>
              {progress?.percent ?? 0}% · {formatDownloadProgress(progress)}
            </span>
          </div>
        ) : null}
        {status === "downloaded" ? <p className="about-update-done">更新已安装，应用即将重新启动。</p> : null}
        {error ? (
          <p className="about-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="about-actions">
          {update && status !== "downloaded" ? (
            <Button type="primary" disabled={downloading} onClick={() => void upgrade()}>
              {upgradeButtonText(downloading, progress)}
            </Button>
          ) : null}
          <Button disabled={checking || downloading} onClick={() => void check()}>
            {checking ? "检查中…" : "重新检查"}
          </Button>
        </div>
      </div>
      <p className="about-tagline">一个用于管理事项、事件记录、待办和专注时间的桌面工具。</p>
    </section>
  );
}

export default AboutPanel;
