import { mdiDotsHorizontal, mdiFormatListBulleted, mdiViewColumnOutline, mdiViewGridOutline } from "@mdi/js";
import { Divider, Popover, Tooltip } from "antd";
import { useState } from "react";
import { SvgIcon } from "../kit/SvgIcon";

const VIEW_BUTTONS = [
  { mode: "list", label: "列表视图", icon: mdiFormatListBulleted },
  { mode: "board", label: "看板视图", icon: mdiViewColumnOutline },
  { mode: "quadrant", label: "四象限视图", icon: mdiViewGridOutline },
] as const;

interface TodoViewMenuProps {
  mode: string;
  onMode: (mode: string) => void;
  showCompleted: boolean;
  onShowCompleted: (show: boolean) => void;
}

/** The header's "更多" menu: the three views and whether completed todos are listed. */
export function TodoViewMenu({ mode, onMode, showCompleted, onShowCompleted }: TodoViewMenuProps) {
  const [open, setOpen] = useState(false);
  const choose = (run: () => void) => {
    run();
    setOpen(false);
  };
  const content = (
    <div className="todo-view-menu">
      <span className="todo-view-menu-label">视图</span>
      <div className="todo-view-menu-modes">
        {VIEW_BUTTONS.map((button) => (
          <Tooltip key={button.mode} title={button.label} placement="bottom" mouseEnterDelay={0.4}>
            <button
              type="button"
              className={`topbar-icon-button${mode === button.mode ? " is-active" : ""}`}
              aria-label={button.label}
              aria-pressed={mode === button.mode}
              onClick={() => choose(() => onMode(button.mode))}
            >
              <SvgIcon path={button.icon} size={18} />
            </button>
          </Tooltip>
        ))}
      </div>
      <Divider className="todo-view-menu-divider" />
      <button type="button" className="todo-view-menu-action" onClick={() => choose(() => onShowCompleted(!showCompleted))}>
        {showCompleted ? "隐藏已完成" : "显示已完成"}
      </button>
    </div>
  );
  return (
    <Popover content={content} trigger="click" placement="bottomRight" open={open} onOpenChange={setOpen} arrow={false}>
      <button type="button" className="icon-button" aria-label="更多" aria-haspopup="menu" aria-expanded={open}>
        <SvgIcon path={mdiDotsHorizontal} size={20} />
      </button>
    </Popover>
  );
}
