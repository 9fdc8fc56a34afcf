import { lazy, Suspense } from "react";
import { useAppState } from "../data/AppStateProvider";
import { TaskListModalContainer } from "../lists/TaskListModal";

const TodoModalContainer = lazy(() => import("../todos/TodoModal"));

/**
 * The dialogs the store names. The record and event dialogs belong to their own features and
 * join here as they arrive; until then those states show nothing.
 */
export function AppModals() {
  const { state } = useAppState();
  switch (state.ui.modal.type) {
    case "task-list":
      return <TaskListModalContainer />;
    case "todo":
      return (
        <Suspense fallback={null}>
          <TodoModalContainer />
        </Suspense>
      );
    default:
      return null;
  }
}
