import { useSyncExternalStore, type CSSProperties } from "react";
import { FALLBACK_EVENT_ICON, iconDisplayValue, isEmojiIconKey, parseIconSetKey } from "./iconKeys";
import { iconSetLoaded, mdiIconPath, registerIconSet, subscribeIconSet } from "./iconSet";

interface EventIconProps {
  /** An icon key: "emoji:🏃", "mdi:target", or any text. */
  icon: string | null | undefined;
  /** Edge length in pixels. */
  size?: number;
  fallback?: string;
  className?: string;
  style?: CSSProperties;
}

function useIconSetLoaded(): boolean {
  return useSyncExternalStore(subscribeIconSet, iconSetLoaded, iconSetLoaded);
}

/**
 * Draws an icon key: an emoji as text, a bundled set icon as an inline SVG in the current text
 * colour, any other text as it is, and the fallback when the key is empty or names a set icon
 * we do not have.
 */
export function EventIcon({ icon, size = 20, fallback = FALLBACK_EVENT_ICON, className, style }: EventIconProps) {
  const loaded = useIconSetLoaded();
  const key = typeof icon === "string" ? icon.trim() : "";
  const box: CSSProperties = {
    width: size,
    height: size,
    fontSize: Math.round(size * 0.86),
    lineHeight: `${size}px`,
    display: "inline-flex",
    alignItems: "center",
    justifyContent: "center",
    flex: "none",
    ...style,
  };
  const classes = ["event-icon", className].filter(Boolean).join(" ");

  const setIcon = parseIconSetKey(key);
  if (setIcon) {
    if (!loaded) void registerIconSet();
    const path = setIcon.set === "mdi" ? mdiIconPath(setIcon.name) : undefined;
    if (path) {
      return (
        <span className={classes} style={box} data-icon={key} aria-hidden="true">
          <svg viewBox="0 0 24 24" width={size} height={size} fill="currentColor" focusable="false">
            <path d={path} />
          </svg>
        </span>
      );
    }
    // Keep the space while the set loads so rows do not jump when it arrives.
    return <span className={classes} style={box} aria-hidden="true">{loaded ? fallback : null}</span>;
  }
  const text = key === "" ? fallback : isEmojiIconKey(key) ? iconDisplayValue(key) || fallback : key;
  return (
    <span className={classes} style={box} data-icon={key || undefined} aria-hidden="true">
      {text}
    </span>
  );
}
