import { Input, Modal } from "antd";
import { useMemo, useState } from "react";
import { EventIcon } from "./EventIcon";
import {
  filterIconOptions,
  iconPickerTabs,
  iconSourceOfKey,
  type IconCategory,
  type IconSource,
} from "./iconCatalog";
import "./kit.css";

interface IconPickerProps {
  open: boolean;
  /** The icon key chosen now. */
  value: string;
  onChoose: (iconKey: string) => void;
  onClose: () => void;
}

const SOURCES: readonly { id: IconSource; label: string }[] = [
  { id: "icon", label: "图标" },
  { id: "emoji", label: "Emoji" },
];

function firstTab(source: IconSource): IconCategory {
  return iconPickerTabs(source)[0]?.id ?? "recommended";
}

/** The icon picker's content; kept apart from the dialog so it can be shown and tested alone. */
export function IconPickerPanel({ value, onChoose }: { value: string; onChoose: (iconKey: string) => void }) {
  const [source, setSource] = useState<IconSource>(() => iconSourceOfKey(value));
  const [category, setCategory] = useState<IconCategory>(() => firstTab(iconSourceOfKey(value)));
  const [query, setQuery] = useState("");
  const tabs = useMemo(() => iconPickerTabs(source), [source]);
  const options = useMemo(() => filterIconOptions(source, category, query), [source, category, query]);
  const searching = query.trim() !== "";

  const switchSource = (next: IconSource) => {
    setSource(next);
    setCategory(firstTab(next));
  };

  return (
    <div className="icon-picker">
      <div className="icon-picker-head">
        <h2 className="icon-picker-title">选择图标</h2>
        <span className="icon-picker-count">{options.length} 个可选</span>
      </div>
      <div className="icon-picker-sources" role="tablist" aria-label="图标来源">
        {SOURCES.map((item) => (
          <button
            key={item.id}
            type="button"
            role="tab"
            aria-selected={source === item.id}
            className={`icon-picker-source${source === item.id ? " is-active" : ""}`}
            onClick={() => switchSource(item.id)}
          >
            {item.label}
          </button>
        ))}
      </div>
      <Input
        allowClear
        className="icon-picker-search"
        placeholder="搜索：学习 / 电影 / 日历 / 😊"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className={`icon-picker-tabs${searching ? " is-muted" : ""}`} role="tablist" aria-label="图标分类">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={!searching && category === tab.id}
            className={`icon-picker-tab${!searching && category === tab.id ? " is-active" : ""}`}
            onClick={() => {
              setCategory(tab.id);
              setQuery("");
            }}
          >
            {tab.label}
          </button>
        ))}
      </div>
      {options.length === 0 ? (
        <p className="icon-picker-empty">没有匹配的图标</p>
      ) : (
        <div className="icon-picker-grid">
          {options.map((option) => (
            <button
              key={option.key}
              type="button"
              className={`icon-picker-option${option.icon === value ? " is-chosen" : ""}`}
              title={`${option.label} · ${option.icon}`}
              aria-pressed={option.icon === value}
              onClick={() => onChoose(option.icon)}
            >
              <EventIcon icon={option.icon} size={24} />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

/** The picker as a dialog over the list editor; choosing an icon closes it. */
export function IconPicker({ open, value, onChoose, onClose }: IconPickerProps) {
  return (
    <Modal open={open} onCancel={onClose} footer={null} width={560} centered destroyOnHidden title={null}>
      <IconPickerPanel
        value={value}
        onChoose={(icon) => {
          onChoose(icon);
          onClose();
        }}
      />
    </Modal>
  );
}
