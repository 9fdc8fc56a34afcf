// Dragging the main window by its own chrome. Inside the host the window's free areas (the top
// bar, the empty parts of the shell, the sign-in panel) move the window, while everything a user
// clicks, types into or selects keeps working.

/** Marks an element as a drag region ("true") or cuts a part out of an outer one ("false"). */
export const DRAG_REGION_ATTRIBUTE = "data-window-drag-region";
export const NO_DRAG_ATTRIBUTE = "data-no-window-drag";

const INTERACTIVE_SELECTOR = [
  "a",
  "button",
  "input",
  "select",
  "textarea",
  "label",
  "summary",
  "iframe",
  "[role='button']",
  "[role='link']",
  "[role='menuitem']",
  "[role='textbox']",
  "[contenteditable]:not([contenteditable='false'])",
  `[${NO_DRAG_ATTRIBUTE}]`,
].join(",");

export interface DragPointerEvent {
  button: number;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

function elementOf(target: EventTarget | null): Element | null {
  if (!target || typeof (target as Node).nodeType !== "number") return null;
  const node = target as Node;
  return node.nodeType === 1 ? (node as Element) : node.parentElement;
}

/** Whether a mouse-down should hand the pointer to the window manager as a window drag. */
export function shouldStartWindowDrag(event: DragPointerEvent): boolean {
  if (event.button !== 0 || event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return false;
  const element = elementOf(event.target);
  if (!element) return false;
  const region = element.closest(`[${DRAG_REGION_ATTRIBUTE}]`);
  if (!region || region.getAttribute(DRAG_REGION_ATTRIBUTE) === "false") return false;
  return element.closest(INTERACTIVE_SELECTOR) === null;
}

/** Listens on the document for drags; returns the function that stops listening. */
export function installWindowDragging(doc: Document, startDragging: () => Promise<void>): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (!shouldStartWindowDrag(event)) return;
    // The window manager takes the pointer over; a text selection starting here would be noise.
    event.preventDefault();
    startDragging().catch(() => {
      // A refused drag leaves the window where it is; there is nothing to tell the user.
    });
  };
  doc.addEventListener("mousedown", onMouseDown);
  return () => doc.removeEventListener("mousedown", onMouseDown);
}
