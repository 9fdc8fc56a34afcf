import "./kit.css";

export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
}

interface SegmentedControlProps<T extends string> {
  options: readonly SegmentedOption<T>[];
  value: T;
  onChange: (value: T) => void;
  /** The accessible name of the whole row. */
  label: string;
  size?: "small" | "middle";
}

/** A row of tab buttons, exactly one selected; arrow keys move the selection. */
export function SegmentedControl<T extends string>({ options, value, onChange, label, size = "middle" }: SegmentedControlProps<T>) {
  const step = (from: number, by: number) => {
    const next = options[(from + by + options.length) % options.length];
    if (next) onChange(next.value);
  };
  return (
    <div className={`segmented-control is-${size}`} role="tablist" aria-label={label}>
      {options.map((option, index) => (
        <button
          key={option.value}
          type="button"
          role="tab"
          aria-selected={option.value === value}
          tabIndex={option.value === value ? 0 : -1}
          className={`segmented-control-item${option.value === value ? " is-selected" : ""}`}
          onClick={() => onChange(option.value)}
          onKeyDown={(event) => {
            if (event.key === "ArrowRight") step(index, 1);
            else if (event.key === "ArrowLeft") step(index, -1);
          }}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
