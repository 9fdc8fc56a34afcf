import { Avatar, Dropdown } from "antd";
import type { UserProfile } from "../data/account";
import { resolveAvatarUrl, userDisplayName, userInitial } from "./userDisplay";

interface UserAvatarMenuProps {
  user: UserProfile | null | undefined;
  apiBase: string;
  onLogout: () => void;
}

export function UserAvatarMenu({ user, apiBase, onLogout }: UserAvatarMenuProps) {
  const avatarUrl = resolveAvatarUrl(user, apiBase);
  return (
    <Dropdown
      trigger={["click"]}
      placement="bottomRight"
      menu={{ items: [{ key: "logout", label: "退出登录" }], onClick: ({ key }) => key === "logout" && onLogout() }}
    >
      <button type="button" className="user-avatar-menu" title="账号菜单">
        <Avatar size={32} src={avatarUrl || undefined} className="user-avatar">
          {userInitial(user)}
        </Avatar>
        <span className="user-avatar-name">{userDisplayName(user)}</span>
      </button>
    </Dropdown>
  );
}
