import { mdiLightningBolt, mdiPencil, mdiPlay } from "@mdi/js";
import { Tooltip } from "antd";
import type { CSSProperties } from "react";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { displayColor } from "../schedule/colors";
import { eventTags, relativeTimeLabel, type EventActionIcon, type EventCardItem } from "./eventCards";

const ACTION_ICONS: Record<EventActionIcon, string> = { play: mdiPlay, lightning: mdiLightningBolt, pen: mdiPencil };

export interface WeekEventCardProps {
  item: EventCardItem;
  now: number;
  selected: boolean;
  dragging: boolean;
  /** The event action; a date opens the record form for that day. */
  onAction: (eventId: string, date?: string) => void;
}

/** One event: accent, icon, name, tags, last use, this week's dots and the action ring. */
export function WeekEventCard({ item, now, selected, dragging, onAction }: WeekEventCardProps) {
  const { event } = item;
  const accent = displayColor(event.color, "var(--vm-primary-light)");
  const tags = eventTags(event.tags);
  const name = typeof event.name === "string" && event.name !== "" ? event.name : "未命名事件";
  return (
    <div
      className={`week-event-card${selected ? " is-selected" : ""}${dragging ? " is-dragging" : ""}`}
      style={{ "--event-accent": accent } as CSSProperties}
    >
      <div className="week-event-card-head">
        <span className="week-event-card-icon">
          <EventIcon icon={typeof event.icon === "string" ? event.icon : ""} size={22} />
        </span>
        <div className="week-event-card-title">
          <span className="week-event-card-name" title={name}>
            {name}
          </span>
          <span className="week-event-card-last">{item.lastUsed === null ? "无记录" : relativeTimeLabel(item.lastUsed, now)}</span>
        </div>
        <button
          type="button"
          className={`event-action-ring ${item.actionClassName}`}
          title={item.actionTitle}
          aria-label={`${item.actionTitle}：${name}`}
          style={{ "--ring-value": `${item.actionValue}` } as CSSProperties}
          onClick={(click) => {
            click.stopPropagation();
            onAction(event.id);
          }}
        >
          <SvgIcon path={ACTION_ICONS[item.actionIcon]} size={18} />
        </button>
      </div>
      {tags.length > 0 && (
        <div className="week-event-card-tags">
          {tags.map((tag) => (
            <span key={tag} className="week-event-card-tag">
              {tag}
            </span>
          ))}
        </div>
      )}
      <div className="week-strip">
        {item.week.map((dot) => (
          <div key={dot.date} className="week-strip-day">
            <span className="week-strip-label">{dot.label}</span>
            <Tooltip title={dot.tooltip} mouseEnterDelay={0.4}>
              <button
                type="button"
                className={`week-strip-dot${dot.done ? " is-done" : ""}${dot.today ? " is-today" : ""}`}
                aria-label={`${name} ${dot.tooltip}，记录这一天`}
                onClick={(click) => {
                  click.stopPropagation();
                  onAction(event.id, dot.date);
                }}
              >
                {dot.today ? dot.label : null}
              </button>
            </Tooltip>
          </div>
        ))}
      </div>
    </div>
  );
}
