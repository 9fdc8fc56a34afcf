import { mdiFormatListBulleted, mdiViewColumnOutline, mdiViewGridOutline } from "@mdi/js";
import { SvgIcon } from "../kit/SvgIcon";

const TODO_VIEW_MODES = [
  { mode: "list", title: "列表视图", icon: mdiFormatListBulleted },
  { mode: "quadrant", title: "四象限视图", icon: mdiViewGridOutline },
  { mode: "board", title: "看板视图", icon: mdiViewColumnOutline },
] as const;

/** The top bar's buttons that switch a todo list between its list, quadrant and board views. */
export function TodoViewToolbar({ mode, onChange }: { mode: string; onChange: (mode: string) => void }) {
  return (
    <div className="todo-view-toolbar" role="group" aria-label="待办视图">
      {TODO_VIEW_MODES.map((item) => (
        <button
          key={item.mode}
          type="button"
          className={`topbar-icon-button${mode === item.mode ? " is-active" : ""}`}
          title={item.title}
          aria-pressed={mode === item.mode}
          onClick={() => onChange(item.mode)}
        >
          <SvgIcon path={item.icon} size={18} />
        </button>
      ))}
    </div>
  );
}
