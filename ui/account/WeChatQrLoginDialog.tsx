import { Modal } from "antd";
import type { WeChatQrLoginState } from "../data/appState";

interface WeChatQrLoginDialogProps {
  qr: WeChatQrLoginState;
  onRefresh: () => void;
  onClose: () => void;
}

function QrContent({ qr }: { qr: WeChatQrLoginState }) {
  if (qr.loading) return <span className="qr-placeholder">二维码加载中...</span>;
  if (qr.imageUrl) return <img className="qr-image" src={qr.imageUrl} alt="微信登录二维码" />;
  return <span className="qr-placeholder">二维码暂不可用</span>;
}

/** Shown while the QR sign-in is open; the square itself is the refresh button. */
export function WeChatQrLoginDialog({ qr, onRefresh, onClose }: WeChatQrLoginDialogProps) {
  return (
    <Modal open={qr.open} onCancel={onClose} footer={null} closable={false} width={360} centered>
      <div className="login-dialog is-qr">
        <button type="button" className="login-dialog-close" aria-label="关闭微信二维码登录" onClick={onClose}>
          ×
        </button>
        <h2 className="login-dialog-title">微信二维码登录</h2>
        <p className="login-dialog-text">{qr.scanned ? "已扫码，请在微信中确认登录" : "请使用微信扫描二维码授权登录"}</p>
        <button
          type="button"
          className={`qr-box${qr.scanned ? " is-scanned" : ""}`}
          aria-label="刷新微信登录二维码"
          disabled={qr.loading}
          onClick={onRefresh}
        >
          <QrContent qr={qr} />
          {qr.scanned && <span className="qr-overlay">等待确认</span>}
        </button>
        {qr.error && (
          <p className="qr-error" role="alert">
            {qr.error}
          </p>
        )}
      </div>
    </Modal>
  );
}
