import {
  mdiAccountCircleOutline,
  mdiArchiveOutline,
  mdiDeleteClockOutline,
  mdiInformationOutline,
  mdiPaletteOutline,
} from "@mdi/js";
import { Avatar, Button, Modal } from "antd";
import { lazy, Suspense, useEffect, useState } from "react";
import type { UserProfile } from "../data/account";
import { useAppState } from "../data/AppStateProvider";
import { SvgIcon } from "../kit/SvgIcon";
import { AppearancePanel } from "./AppearancePanel";
import { ArchivedItemsPanel } from "./ArchivedItemsPanel";
import { TrashPanel } from "./TrashPanel";
import { resolveAvatarUrl, userInitial } from "./userDisplay";
import "./settings.css";

// The About panel pulls in the updater; it loads when the page is first opened.
const AboutPanel = lazy(() => import("./AboutPanel"));

export type SettingsPage = "account" | "appearance" | "archived" | "trash" | "about";

const MENU: readonly { id: SettingsPage; label: string; icon: string; dividerBefore?: boolean }[] = [
  { id: "account", label: "我的账号", icon: mdiAccountCircleOutline },
  { id: "appearance", label: "主题皮肤", icon: mdiPaletteOutline },
  { id: "archived", label: "已归档", icon: mdiArchiveOutline, dividerBefore: true },
  { id: "trash", label: "最近删除", icon: mdiDeleteClockOutline },
  { id: "about", label: "关于我们", icon: mdiInformationOutline },
];

interface SettingsModalProps {
  open: boolean;
  user: UserProfile | null | undefined;
  apiBase: string;
  onClose: () => void;
  onLogout: () => void;
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function AccountPanel({ user, apiBase, onLogout }: Pick<SettingsModalProps, "user" | "apiBase" | "onLogout">) {
  const avatarUrl = resolveAvatarUrl(user, apiBase);
  const email = text(user?.email);
  return (
    <section className="settings-account" aria-label="我的账号">
      <Avatar size={116} src={avatarUrl || undefined} className="settings-account-avatar">
        <span className="settings-account-initial">{userInitial(user)}</span>
      </Avatar>
      <p className="settings-account-name">{text(user?.nickname) || email || "澜刻用户"}</p>
      <p className="settings-account-email">{email || "正在使用澜刻桌面版"}</p>
      <Button danger onClick={onLogout}>
        退出登录
      </Button>
    </section>
  );
}

function ArchivePage() {
  const { state, actions } = useAppState();
  return <ArchivedItemsPanel data={state.data} onRestore={(row) => void actions.restoreArchivedItem(row.id, row.kind)} />;
}

/** The trash page clears what has expired once each time it is opened. */
function TrashPage() {
  const { state, actions } = useAppState();
  useEffect(() => {
    void actions.cleanupExpiredTrash();
  }, []);
  return (
    <TrashPanel
      data={state.data}
      onRestore={(row, withList) => void actions.restoreDeletedItem(row.id, row.kind, withList)}
      onDelete={(row) => void actions.permanentlyDeleteItem(row.id, row.kind)}
      onEmpty={() => void actions.emptyTrash()}
    />
  );
}

/** The settings dialog over the main window; it opens on the account page every time. */
export function SettingsModal({ open, user, apiBase, onClose, onLogout }: SettingsModalProps) {
  const [page, setPage] = useState<SettingsPage>("account");
  useEffect(() => {
    if (open) setPage("account");
  }, [open]);

  return (
    <Modal
      open={open}
      onCancel={onClose}
      footer={null}
      closable={false}
      centered
      width="min(920px, calc(100vw - 48px))"
      destroyOnHidden
      className="settings-modal"
      aria-label="设置"
      styles={{ body: { padding: 0 } }}
    >
      <div className="settings-layout">
        <nav className="settings-menu" aria-label="设置">
          <div className="settings-menu-head">
            <button type="button" className="settings-close-dot" aria-label="关闭设置" title="关闭设置" onClick={onClose} />
            <h2 className="settings-menu-title">设置</h2>
          </div>
          {MENU.map((item) => (
            <div key={item.id}>
              {item.dividerBefore ? <hr className="settings-menu-divider" /> : null}
              <button
                type="button"
                className={`settings-menu-item${page === item.id ? " is-active" : ""}`}
                aria-current={page === item.id ? "page" : undefined}
                onClick={() => setPage(item.id)}
              >
                <SvgIcon path={item.icon} size={18} />
                <span>{item.label}</span>
              </button>
            </div>
          ))}
        </nav>
        <div className="settings-page">
          {page === "account" ? <AccountPanel user={user} apiBase={apiBase} onLogout={onLogout} /> : null}
          {page === "appearance" ? <AppearancePanel /> : null}
          {page === "archived" ? <ArchivePage /> : null}
          {page === "trash" ? <TrashPage /> : null}
          {page === "about" ? (
            <Suspense fallback={<div className="settings-loading" aria-busy="true" />}>
              <AboutPanel baseUrl={apiBase} />
            </Suspense>
          ) : null}
        </div>
      </div>
    </Modal>
  );
}
