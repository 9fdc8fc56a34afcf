import { useEffect, useRef, useState } from "react";

export const TODO_COMPLETE_ANIMATION_MS = 720;

/**
 * Ticking an open todo shows it ticked for a moment before it leaves its section, so the user
 * sees what happened; the store is told only when the moment is over. Unticking acts at once.
 * The pending tick is dropped when the todo or its completed flag changes, or the row goes away.
 */
export function useTodoCompletionAnimation(
  todoId: string,
  completed: boolean,
  toggle: (todoId: string) => void,
): { completing: boolean; onToggle: () => void } {
  const [completing, setCompleting] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const toggleRef = useRef(toggle);
  toggleRef.current = toggle;

  useEffect(() => {
    setCompleting(false);
    return () => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
  }, [todoId, completed]);

  const onToggle = () => {
    if (completed) {
      toggleRef.current(todoId);
      return;
    }
    if (timer.current !== null) return;
    setCompleting(true);
    timer.current = setTimeout(() => {
      timer.current = null;
      toggleRef.current(todoId);
      // A repeating todo stays open and moves to its next date, so its row stays too.
      setCompleting(false);
    }, TODO_COMPLETE_ANIMATION_MS);
  };

  return { completing, onToggle };
}
