// The bundled icon set, loaded once per window. The data sits in its own chunk so the sign-in
// page starts without it; screens that draw set icons subscribe and redraw when it arrives.

type IconPaths = Readonly<Record<string, string>>;

let paths: IconPaths | null = null;
let loading: Promise<void> | null = null;
const subscribers = new Set<() => void>();

/** Starts loading the icon set (once); resolves when it can be drawn. */
export function registerIconSet(): Promise<void> {
  loading ??= import("./mdiIcons").then((module) => {
    paths = module.MDI_ICON_PATHS;
    for (const notify of [...subscribers]) notify();
  });
  return loading;
}

export function subscribeIconSet(notify: () => void): () => void {
  subscribers.add(notify);
  return () => {
    subscribers.delete(notify);
  };
}

/** Changes once, when the set has loaded; usable as a snapshot for useSyncExternalStore. */
export function iconSetLoaded(): boolean {
  return paths !== null;
}

/** The SVG path of an "mdi" icon name; undefined while loading or for a name we do not bundle. */
export function mdiIconPath(name: string): string | undefined {
  return paths?.[name];
}
