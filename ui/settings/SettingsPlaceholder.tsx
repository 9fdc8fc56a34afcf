import { Avatar, Button, Modal } from "antd";
import type { UserProfile } from "../data/account";
import { resolveAvatarUrl, userInitial } from "./userDisplay";
import "./settings.css";

interface SettingsPlaceholderProps {
  open: boolean;
  user: UserProfile | null | undefined;
  apiBase: string;
  onClose: () => void;
  onLogout: () => void;
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/**
 * Stands in for the settings dialog until its theme, archive, trash and about pages arrive: the
 * account page alone, so the rail's and the tray's "设置" already lead somewhere useful.
 */
export function SettingsPlaceholder({ open, user, apiBase, onClose, onLogout }: SettingsPlaceholderProps) {
  const avatarUrl = resolveAvatarUrl(user, apiBase);
  const email = text(user?.email);
  return (
    <Modal open={open} onCancel={onClose} footer={null} title="设置" width={480} centered>
      <div className="settings-account">
        <Avatar size={116} src={avatarUrl || undefined}>
          <span style={{ fontSize: 44 }}>{userInitial(user)}</span>
        </Avatar>
        <p className="settings-account-name">{text(user?.nickname) || email || "澜刻用户"}</p>
        <p className="settings-account-email">{email || "正在使用澜刻桌面版"}</p>
        <Button danger onClick={onLogout}>
          退出登录
        </Button>
      </div>
    </Modal>
  );
}
