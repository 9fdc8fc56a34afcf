import { Dropdown } from "antd";
import type { ReactNode } from "react";
import type { Todo } from "../model/entities";
import { isActiveStatus } from "./todoViewModel";
import { useTodoCommands } from "./useTodoCommands";

/** A right-click on a todo anywhere in the views: focus, abandon (active todos) and delete. */
export function TodoContextMenu({ todo, children }: { todo: Todo; children: ReactNode }) {
  const commands = useTodoCommands();
  const items = [
    { key: "focus", label: "开始专注" },
    ...(isActiveStatus(todo) ? [{ key: "abandon", label: "放弃本次" }] : []),
    { key: "delete", label: "删除待办", danger: true },
  ];
  return (
    <Dropdown
      trigger={["contextMenu"]}
      menu={{
        items,
        onClick: ({ key, domEvent }) => {
          domEvent.stopPropagation();
          if (key === "focus") commands.startFocus(todo);
          else if (key === "abandon") commands.abandon(todo);
          else commands.remove(todo, true);
        },
      }}
    >
      {children}
    </Dropdown>
  );
}
