import { lazy, Suspense } from "react";
import { useAppState } from "../data/AppStateProvider";
import { TaskListModalContainer } from "../lists/TaskListModal";

const EventModalContainer = lazy(() => import("../events/EventModal").then((module) => ({ default: module.EventModalContainer })));
const RecordModalContainer = lazy(() => import("../events/RecordModal").then((module) => ({ default: module.RecordModalContainer })));

/**
 * The dialogs the store names. The todo dialog belongs to its own feature and joins here when it
 * arrives; until then that state shows nothing.
 */
export function AppModals() {
  const { state } = useAppState();
  switch (state.ui.modal.type) {
    case "task-list":
      return <TaskListModalContainer />;
    case "event":
      return (
        <Suspense fallback={null}>
          <EventModalContainer />
        </Suspense>
      );
    case "record":
      return (
        <Suspense fallback={null}>
          <RecordModalContainer />
        </Suspense>
      );
    default:
      return null;
  }
}
