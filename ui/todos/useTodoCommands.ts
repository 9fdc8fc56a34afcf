import { App } from "antd";
import { useNavigate } from "react-router";
import { useAppState } from "../data/AppStateProvider";
import type { Todo } from "../model/entities";
import { todoDisplayName } from "./todoViewModel";

const FOCUS_PATH = "/app/focus";

/**
 * The todo commands that ask first or leave the page: every destructive one asks in an antd
 * dialog (a desktop window shows no browser boxes), and focusing opens the Focus page with the
 * todo's linked event chosen.
 */
export function useTodoCommands() {
  const { actions } = useAppState();
  const { modal } = App.useApp();
  const navigate = useNavigate();

  const ask = (content: string, onOk: () => void, danger = true) =>
    modal.confirm({
      title: "请确认",
      content,
      okText: "确定",
      cancelText: "取消",
      okButtonProps: { danger },
      centered: true,
      onOk,
    });

  return {
    startFocus(todo: Todo) {
      if (todo.linked_event_id) actions.selectEvent(todo.linked_event_id);
      actions.setNav("focus");
      navigate(FOCUS_PATH);
    },
    abandon(todo: Todo) {
      ask("确定放弃本次待办？", () => void actions.abandonTodo(todo));
    },
    /** The context menu names the todo; the detail pane asks about "该待办". */
    remove(todo: Todo, named: boolean) {
      ask(named ? `确定删除待办「${todoDisplayName(todo)}」吗？` : "确定删除该待办？", () => void actions.deleteTodo(todo));
    },
  };
}
