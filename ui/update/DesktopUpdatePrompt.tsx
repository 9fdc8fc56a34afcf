import { Button, Modal } from "antd";
import { useEffect, useState } from "react";
import { errorMessage } from "../data/apiError";
import { checkDesktopUpdate, downloadDesktopUpdate, type DesktopUpdateInfo } from "./updater";
import { DOWNLOAD_STARTING, upgradeButtonText, type DownloadProgress } from "./updateText";
import "./updatePrompt.css";

/** How long after start the main window looks for an update: the first paint comes first. */
export const UPDATE_PROMPT_DELAY_MS = 1200;

/**
 * Offers a newer version shortly after the main window starts. Postponing hides it until the
 * next start; a forced update cannot be postponed. Failures of the check stay silent.
 */
export function DesktopUpdatePrompt({ baseUrl }: { baseUrl: string }) {
  const [info, setInfo] = useState<DesktopUpdateInfo | null>(null);
  const [postponed, setPostponed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    let present = true;
    const timer = setTimeout(() => {
      checkDesktopUpdate(baseUrl).then(
        (answer) => {
          if (present && answer.has_update === true) setInfo(answer);
        },
        () => {},
      );
    }, UPDATE_PROMPT_DELAY_MS);
    return () => {
      present = false;
      clearTimeout(timer);
    };
  }, [baseUrl]);

  if (!info || postponed) return null;

  const forced = info.is_force_update === true;
  const version = String(info.version_name ?? "");
  const heading = info.title ? info.title : `澜刻 ${version}`;
  const percent = progress?.percent ?? 0;

  const upgrade = async () => {
    if (busy) return;
    setBusy(true);
    setError("");
    setProgress(DOWNLOAD_STARTING);
    try {
      await downloadDesktopUpdate(info, setProgress);
      setDone(true);
    } catch (failure) {
      setError(errorMessage(failure, "下载安装包失败"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open
      footer={null}
      closable={false}
      keyboard={false}
      mask={{ closable: false }}
      width={420}
      centered
      aria-labelledby="desktop-update-heading"
    >
      <div className="update-prompt">
        <img className="update-prompt-icon" src="app-icon.png" alt="" width={56} height={56} />
        <span className={forced ? "update-prompt-badge is-forced" : "update-prompt-badge"}>
          {forced ? "重要更新" : "发现新版本"}
        </span>
        <h2 id="desktop-update-heading" className="update-prompt-heading">
          {heading}
        </h2>
        <div className="update-prompt-version">v{version}</div>
        {info.message ? <p className="update-prompt-message">{info.message}</p> : null}
        {busy ? (
          <div className="update-prompt-progress">
            <div
              className="update-prompt-bar"
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={percent}
            >
              <div className="update-prompt-bar-fill" style={{ width: `${percent}%` }} />
            </div>
            <div className="update-prompt-progress-text">{`正在下载 ${percent}%`}</div>
          </div>
        ) : null}
        {done ? <p className="update-prompt-done">更新已安装，应用即将重新启动。</p> : null}
        {error ? (
          <p className="update-prompt-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="update-prompt-actions">
          {!forced || done ? (
            <Button disabled={busy} onClick={() => setPostponed(true)}>
              {done ? "我知道了" : "稍后更新"}
            </Button>
          ) : null}
          {done ? null : (
            <Button type="primary" disabled={busy} onClick={() => void upgrade()}>
              {upgradeButtonText(busy, progress)}
            </Button>
          )}
        </div>
      </div>
    </Modal>
  );
}

export default DesktopUpdatePrompt;
