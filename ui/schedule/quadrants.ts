import type { Todo } from "../model/entities";
import { upperText } from "../model/status";

export type TodoQuadrant =
  | "URGENT_IMPORTANT"
  | "NOT_URGENT_IMPORTANT"
  | "URGENT_NOT_IMPORTANT"
  | "NOT_URGENT_NOT_IMPORTANT";

export interface QuadrantOption {
  value: TodoQuadrant;
  label: string;
  color: string;
}

export const QUADRANT_OPTIONS: readonly QuadrantOption[] = [
  { value: "URGENT_IMPORTANT", label: "重要且紧急", color: "#e53935" },
  { value: "NOT_URGENT_IMPORTANT", label: "重要不紧急", color: "#ffa726" },
  { value: "URGENT_NOT_IMPORTANT", label: "不重要但紧急", color: "#42a5f5" },
  { value: "NOT_URGENT_NOT_IMPORTANT", label: "不重要不紧急", color: "#9e9e9e" },
];

export const TODO_QUADRANT_COLORS: Readonly<Record<TodoQuadrant, string>> = Object.fromEntries(
  QUADRANT_OPTIONS.map((option) => [option.value, option.color]),
) as Record<TodoQuadrant, string>;

/** Quadrant of every todo whose stored value names none, and of a new todo by default. */
export const DEFAULT_TODO_QUADRANT: TodoQuadrant = "NOT_URGENT_NOT_IMPORTANT";

/** The quadrant code of a stored value; the digits 1 to 4 stand for the quadrants in order. */
export function normalizeTodoQuadrant(value: unknown): TodoQuadrant {
  const text = typeof value === "number" ? String(value) : upperText(value);
  const byDigit = /^[1-4]$/.test(text) ? QUADRANT_OPTIONS[Number(text) - 1] : undefined;
  if (byDigit) return byDigit.value;
  return QUADRANT_OPTIONS.find((option) => option.value === text)?.value ?? DEFAULT_TODO_QUADRANT;
}

export function todoQuadrantColor(value: unknown): string {
  return TODO_QUADRANT_COLORS[normalizeTodoQuadrant(value)];
}

export function todoQuadrant(todo: Todo): TodoQuadrant {
  return normalizeTodoQuadrant(todo.quadrant);
}
