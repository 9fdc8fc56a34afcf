/** One of the shell's own glyphs: a 24 × 24 path drawn in the current text colour. */
export function SvgIcon({ path, size = 20, className }: { path: string; size?: number; className?: string }) {
  return (
    <svg
      className={className}
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="currentColor"
      aria-hidden="true"
      focusable="false"
    >
      <path d={path} />
    </svg>
  );
}
