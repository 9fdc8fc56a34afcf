import { mdiClose, mdiMagnify } from "@mdi/js";
import { Input, type InputRef } from "antd";
import { useEffect, useId, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { useAppState } from "../data/AppStateProvider";
import type { SyncData } from "../model/entities";
import { EventIcon } from "../kit/EventIcon";
import { createSearchIndex, searchIndex, type SearchItem, type SearchTarget } from "./search";
import { SvgIcon } from "../kit/SvgIcon";

// The store replaces the document on every change, so the document object is its version: each
// version is indexed once, the first time the panel opens on it, and never while nobody searches.
const indexes = new WeakMap<SyncData, SearchItem[]>();

function indexOf(data: SyncData): SearchItem[] {
  let index = indexes.get(data);
  if (!index) {
    index = createSearchIndex(data);
    indexes.set(data, index);
  }
  return index;
}

const NO_ITEMS: SearchItem[] = [];

const styles = {
  root: { position: "relative", width: "min(420px, 100%)" },
  hint: { fontSize: 12, color: "var(--vm-text-tertiary)", whiteSpace: "nowrap" },
  clear: {
    display: "inline-flex",
    border: "none",
    background: "transparent",
    padding: 0,
    cursor: "pointer",
    color: "var(--vm-text-tertiary)",
  },
  panel: {
    position: "absolute",
    top: "calc(100% + 6px)",
    left: 0,
    right: 0,
    zIndex: 1050,
    background: "var(--vm-surface)",
    border: "1px solid var(--vm-border-subtle)",
    borderRadius: 12,
    boxShadow: "0 12px 32px rgba(0, 0, 0, 0.12)",
    overflow: "hidden",
  },
  head: { display: "flex", justifyContent: "space-between", gap: 12, padding: "10px 14px 6px", fontSize: 12 },
  headTitle: { color: "var(--vm-text-primary)", fontWeight: 600, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" },
  headNote: { color: "var(--vm-text-tertiary)", whiteSpace: "nowrap" },
  list: { maxHeight: 360, overflowY: "auto", margin: 0, padding: "0 6px 6px", listStyle: "none" },
  row: { display: "flex", alignItems: "center", gap: 10, padding: "8px 8px", borderRadius: 8, cursor: "pointer" },
  rowActive: { background: "var(--vm-primary-soft)" },
  rowText: { flex: 1, minWidth: 0, display: "flex", flexDirection: "column" },
  rowTitle: { color: "var(--vm-text-primary)", fontSize: 14, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" },
  rowSubtitle: { color: "var(--vm-text-tertiary)", fontSize: 12, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" },
  rowType: {
    flex: "none",
    fontSize: 12,
    color: "var(--vm-text-secondary)",
    background: "var(--vm-surface-subtle)",
    borderRadius: 6,
    padding: "2px 6px",
  },
  empty: { padding: "24px 16px", textAlign: "center" },
  emptyTitle: { color: "var(--vm-text-secondary)", fontSize: 14 },
  emptyNote: { color: "var(--vm-text-tertiary)", fontSize: 12, marginTop: 4 },
  foot: {
    display: "flex",
    gap: 16,
    padding: "8px 14px",
    borderTop: "1px solid var(--vm-border-subtle)",
    color: "var(--vm-text-tertiary)",
    fontSize: 12,
  },
} satisfies Record<string, CSSProperties>;

/**
 * The top bar's search box and its result panel. The frame decides what opening a result does
 * (go to its page and list), so search knows nothing of pages.
 */
export function GlobalSearch({ onOpen }: { onOpen: (target: SearchTarget) => void }) {
  const { state } = useAppState();
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<InputRef>(null);
  const listId = useId();

  const index = useMemo(() => (open ? indexOf(state.data) : NO_ITEMS), [open, state.data]);
  const results = useMemo(() => searchIndex(index, query), [index, query]);
  const trimmed = query.trim();

  useEffect(() => {
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "k") {
        event.preventDefault();
        setOpen(true);
        inputRef.current?.focus();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [open]);

  // Keep the highlighted row in sight while the arrows walk a long list.
  useEffect(() => {
    if (!open) return;
    const row = document.getElementById(`${listId}-${highlight}`);
    row?.scrollIntoView?.({ block: "nearest" });
  }, [open, highlight, listId]);

  const close = () => {
    setOpen(false);
    inputRef.current?.blur();
  };

  const choose = (item: SearchItem | undefined) => {
    if (!item) return;
    close();
    onOpen(item);
  };

  const changeQuery = (value: string) => {
    setQuery(value);
    setHighlight(0);
    setOpen(true);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setOpen(true);
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((current) => Math.min(Math.max(current + step, 0), Math.max(results.length - 1, 0)));
    } else if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      if (open) choose(results[highlight]);
    }
  };

  const suffix = query ? (
    <button
      type="button"
      aria-label="清空搜索"
      title="清空搜索"
      style={styles.clear}
      onClick={() => {
        changeQuery("");
        inputRef.current?.focus();
      }}
    >
      <SvgIcon path={mdiClose} size={16} />
    </button>
  ) : (
    <span style={styles.hint}>⌘ K</span>
  );

  return (
    <div ref={rootRef} className="global-search" style={styles.root} data-no-window-drag="true">
      <Input
        ref={inputRef}
        value={query}
        placeholder="搜索事件、待办、计划、倒数日和记录"
        aria-label="全局搜索"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open && results.length > 0 ? `${listId}-${highlight}` : undefined}
        autoComplete="off"
        spellCheck={false}
        prefix={<SvgIcon path={mdiMagnify} size={18} />}
        suffix={suffix}
        onChange={(event) => changeQuery(event.target.value)}
        onFocus={() => setOpen(true)}
        onKeyDown={onKeyDown}
      />
      {open && (
        <div style={styles.panel} role="dialog" aria-label="全局搜索结果">
          <div style={styles.head}>
            <span style={styles.headTitle}>{trimmed ? `搜索“${trimmed}”` : "最近内容"}</span>
            <span style={styles.headNote}>{trimmed ? `${results.length} 个结果` : "输入关键词可搜索全部内容"}</span>
          </div>
          {results.length === 0 ? (
            <div style={styles.empty}>
              <div style={styles.emptyTitle}>没有找到相关内容</div>
              <div style={styles.emptyNote}>试试名称、备注、日期、完成量或记录属性</div>
            </div>
          ) : (
            <ul id={listId} role="listbox" aria-label="搜索结果" style={styles.list}>
              {results.map((item, position) => (
                <li
                  key={item.key}
                  id={`${listId}-${position}`}
                  role="option"
                  aria-selected={position === highlight}
                  style={position === highlight ? { ...styles.row, ...styles.rowActive } : styles.row}
                  // Keep the focus in the box so the keys keep working after a pointer pick.
                  onMouseDown={(event) => event.preventDefault()}
                  onMouseEnter={() => setHighlight(position)}
                  onClick={() => choose(item)}
                >
                  <EventIcon icon={item.icon} size={20} />
                  <span style={styles.rowText}>
                    <span style={styles.rowTitle}>{item.title || item.typeLabel}</span>
                    {item.subtitle && <span style={styles.rowSubtitle}>{item.subtitle}</span>}
                  </span>
                  <span style={styles.rowType}>{item.typeLabel}</span>
                </li>
              ))}
            </ul>
          )}
          <div style={styles.foot}>
            <span>↑↓ 浏览</span>
            <span>Enter 打开</span>
            <span>Esc 关闭</span>
          </div>
        </div>
      )}
    </div>
  );
}
