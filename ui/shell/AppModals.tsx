import { useAppState } from "../data/AppStateProvider";
import { TaskListModalContainer } from "../lists/TaskListModal";

/**
 * The one dialog the store names. The record, todo and event dialogs belong to their own
 * features and join here as they arrive; until then those states show nothing.
 */
export function AppModals() {
  const { state } = useAppState();
  switch (state.ui.modal.type) {
    case "task-list":
      return <TaskListModalContainer />;
    default:
      return null;
  }
}
