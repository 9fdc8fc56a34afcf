import { lazy, Suspense, type ComponentType } from "react";
import { ListContentPlaceholder, type ListContentProps } from "./ListContentPlaceholder";
import type { TaskListKind } from "../model/taskListKinds";

const TodoContent = lazy(() => import("../todos/TodoContent").then((module) => ({ default: module.TodoContent })));

/** A todo list's views; keyed by the list so what was open in one list never shows in another. */
function TodoListContent({ list }: ListContentProps) {
  return <TodoContent key={list.id} list={list} />;
}

// What stands beside the list sidebar, by the selected list's kind: the todo views, the goal
// with its plans, or the normal list's cards. A kind whose screens are not built yet shows the
// placeholder; each kind's screens replace their row here, loaded lazily in a chunk of their own.
const CONTENT_BY_KIND: Record<TaskListKind, ComponentType<ListContentProps>> = {
  TODO: TodoListContent,
  GOAL: ListContentPlaceholder,
  NORMAL: lazy(() => import("../events/NormalListContent")),
};

export function ListContent(props: ListContentProps) {
  const Content = CONTENT_BY_KIND[props.kind];
  return (
    <Suspense fallback={<div className="page-loading" />}>
      <Content {...props} />
    </Suspense>
  );
}
