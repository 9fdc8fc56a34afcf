import { mdiCheck } from "@mdi/js";
import type { CSSProperties } from "react";
import { SvgIcon } from "./SvgIcon";
import "./kit.css";

interface TodoCheckboxProps {
  checked: boolean;
  /** What ticking it does, read by screen readers ("完成待办：…"). */
  label: string;
  onChange?: (checked: boolean) => void;
  disabled?: boolean;
  /** The ring's colour, for a todo drawn in its quadrant's colour. */
  color?: string;
}

/** A round check box for todos and sub-todos; a click never reaches the row beneath it. */
export function TodoCheckbox({ checked, label, onChange, disabled = false, color }: TodoCheckboxProps) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className={`todo-checkbox${checked ? " is-checked" : ""}`}
      style={color ? ({ "--todo-checkbox-color": color } as CSSProperties) : undefined}
      onClick={(event) => {
        event.stopPropagation();
        if (!disabled) onChange?.(!checked);
      }}
      onPointerDown={(event) => event.stopPropagation()}
    >
      {checked && <SvgIcon path={mdiCheck} size={12} />}
    </button>
  );
}
