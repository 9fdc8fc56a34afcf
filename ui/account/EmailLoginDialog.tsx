import { Button, Input, Modal } from "antd";

interface EmailLoginDialogProps {
  open: boolean;
  email: string;
  code: string;
  /** Seconds until another code may be sent. */
  cooldown: number;
  busy: boolean;
  onEmailChange: (email: string) => void;
  onCodeChange: (code: string) => void;
  onSendCode: () => void;
  onLogin: () => void;
  onClose: () => void;
}

export function EmailLoginDialog(props: EmailLoginDialogProps) {
  const { open, email, code, cooldown, busy, onEmailChange, onCodeChange, onSendCode, onLogin, onClose } = props;
  const coolingDown = cooldown > 0;
  const login = () => {
    if (!busy) onLogin();
  };
  return (
    <Modal open={open} onCancel={onClose} footer={null} closable={false} width={400} centered destroyOnHidden>
      <div className="login-dialog">
        <button type="button" className="login-dialog-close" aria-label="关闭邮箱登录" onClick={onClose}>
          ×
        </button>
        <h2 className="login-dialog-title">邮箱登录</h2>
        <p className="login-dialog-text">输入验证码后即可登录账号。</p>
        <label className="login-field">
          <span className="login-field-label">邮箱地址</span>
          <Input
            type="email"
            size="large"
            autoComplete="email"
            placeholder="请输入邮箱地址"
            value={email}
            onChange={(event) => onEmailChange(event.target.value)}
            autoFocus
          />
        </label>
        <label className="login-field">
          <span className="login-field-label">验证码</span>
          <div className="login-code-row">
            <Input
              size="large"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="请输入验证码"
              value={code}
              onChange={(event) => onCodeChange(event.target.value)}
              onPressEnter={login}
            />
            <Button size="large" className="login-code-button" disabled={coolingDown} onClick={onSendCode}>
              {coolingDown ? `${cooldown}s` : "获取验证码"}
            </Button>
          </div>
        </label>
        <Button type="primary" size="large" block disabled={busy} onClick={login} className="login-submit">
          {busy ? "登录中..." : "登录"}
        </Button>
      </div>
    </Modal>
  );
}
