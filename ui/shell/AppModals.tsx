import { lazy, Suspense, type ComponentType } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { ModalState } from "../data/appState";
import { TaskListModalContainer } from "../lists/TaskListModal";

// The dialogs the store names, each loaded with its own feature's chunk when first opened.
const MODALS: Record<NonNullable<ModalState["type"]>, ComponentType> = {
  "task-list": TaskListModalContainer,
  todo: lazy(() => import("../todos/TodoModal")),
  event: lazy(() => import("../events/EventModal").then((module) => ({ default: module.EventModalContainer }))),
  record: lazy(() => import("../events/RecordModal").then((module) => ({ default: module.RecordModalContainer }))),
};

export function AppModals() {
  const { state } = useAppState();
  const type = state.ui.modal.type;
  if (type === null) return null;
  const Modal = MODALS[type];
  return (
    <Suspense fallback={null}>
      <Modal />
    </Suspense>
  );
}
