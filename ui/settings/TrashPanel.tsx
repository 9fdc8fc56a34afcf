import { App, Button } from "antd";
import { useMemo } from "react";
import type { SyncData } from "../model/entities";
import { LifecycleEmpty, LifecycleRowItem } from "./LifecycleRowItem";
import { createTrashItems, permanentDeleteQuestion, trashRestorePrompt, type LifecycleRow } from "./lifecycleRows";

interface TrashPanelProps {
  data: SyncData;
  onRestore: (row: LifecycleRow, withList: boolean) => void;
  onDelete: (row: LifecycleRow) => void;
  onEmpty: () => void;
}

/** "最近删除": what was deleted in the last 30 days, to restore or to delete for good. */
export function TrashPanel({ data, onRestore, onDelete, onEmpty }: TrashPanelProps) {
  const { modal } = App.useApp();
  const now = Date.now();
  // The 30-day window moves with the clock only as far as a re-render; that is close enough.
  const rows = useMemo(() => createTrashItems(data, Date.now()), [data]);

  const restore = (row: LifecycleRow) => {
    const prompt = trashRestorePrompt(row);
    if (prompt.type === "blocked") {
      modal.info({ title: prompt.title, content: prompt.content, okText: "知道了" });
      return;
    }
    modal.confirm({
      title: prompt.title,
      content: prompt.content,
      okText: prompt.okText,
      cancelText: "取消",
      onOk: () => onRestore(row, prompt.withList),
    });
  };
  const remove = (row: LifecycleRow) =>
    modal.confirm({
      title: "永久删除",
      content: permanentDeleteQuestion(row),
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: () => onDelete(row),
    });
  const empty = () =>
    modal.confirm({
      title: "清空最近删除",
      content: "确定要永久删除所有项目吗？此操作不可撤销。",
      okText: "清空",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: onEmpty,
    });

  return (
    <section className="settings-section" aria-label="最近删除">
      <header className="settings-section-head is-row">
        <div>
          <h3>最近删除</h3>
          <p>删除的项目会保留 30 天</p>
        </div>
        {rows.length > 0 ? (
          <Button danger onClick={empty}>
            清空
          </Button>
        ) : null}
      </header>
      <p className="trash-notice">最近 30 天内删除的项目会在这里保留，超过 30 天将自动清理</p>
      {rows.length === 0 ? (
        <LifecycleEmpty title="暂无已删除项目" hint="最近30天内删除的清单、事项和卡片会暂存在这里" />
      ) : (
        <ul className="lifecycle-list">
          {rows.map((row) => (
            <LifecycleRowItem key={row.key} row={row} now={now}>
              <Button size="small" onClick={() => restore(row)}>
                恢复
              </Button>
              <Button size="small" danger type="text" onClick={() => remove(row)}>
                清除
              </Button>
            </LifecycleRowItem>
          ))}
        </ul>
      )}
    </section>
  );
}
