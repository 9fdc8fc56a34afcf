import { mdiChevronLeft, mdiChevronRight, mdiTimerOutline } from "@mdi/js";
import { useMemo, useState } from "react";
import { EventIcon } from "../kit/EventIcon";
import { SvgIcon } from "../kit/SvgIcon";
import { now as clockNow } from "../schedule/clock";
import { dateKey } from "../schedule/dates";
import { calendarDateLabel, dotIntensity, entryCountsByDay, formatTime, monthGrid, type TimelineEntry } from "./timeline";

const WEEK_HEADERS = ["一", "二", "三", "四", "五", "六", "日"];

export interface MonthCalendarProps {
  year: number;
  month: number;
  today: string;
  selected: string;
  counts: Map<string, number>;
  onSelect: (date: string) => void;
}

export function MonthCalendar({ year, month, today, selected, counts, onSelect }: MonthCalendarProps) {
  return (
    <div className="month-calendar" role="grid" aria-label={`${year}年${month}月`}>
      {WEEK_HEADERS.map((label) => (
        <span key={label} className="month-calendar-head">
          {label}
        </span>
      ))}
      {monthGrid(year, month).map((cell) => {
        const count = counts.get(cell.date) ?? 0;
        return (
          <button
            key={cell.date}
            type="button"
            className={`month-calendar-day${cell.inMonth ? "" : " is-outside"}${cell.date === today ? " is-today" : ""}${cell.date === selected ? " is-selected" : ""}`}
            aria-label={`${cell.date} ${count} 条记录`}
            onClick={() => onSelect(cell.date)}
          >
            {cell.day}
            {count > 0 && <span className="month-calendar-dot" style={{ opacity: dotIntensity(count) }} />}
          </button>
        );
      })}
    </div>
  );
}

/** A short list of one day's entries. */
export function CompactMixedTimeline({ entries }: { entries: TimelineEntry[] }) {
  return (
    <ol className="compact-timeline">
      {entries.map((entry) => (
        <li key={entry.id} className="timeline-entry">
          <span className="timeline-time">{formatTime(entry.at)}</span>
          <span className="timeline-node">
            {entry.kind === "focus" ? <SvgIcon path={mdiTimerOutline} size={16} /> : <EventIcon icon={entry.icon ?? ""} size={16} />}
          </span>
          <div className="timeline-card">
            <div className="timeline-card-head">
              <span className="timeline-card-title">{entry.title}</span>
              <span className={`timeline-chip is-${entry.kind}`}>{entry.kind === "record" ? "事件记录" : "专注记录"}</span>
            </div>
            {entry.kind === "focus" ? (
              <div className="timeline-card-line">
                专注时长: {entry.durationLabel}
                {entry.mood ? ` ${entry.mood}` : ""}
              </div>
            ) : (
              entry.attributes.map((attribute) => (
                <div key={attribute.label} className="timeline-card-line">
                  {attribute.label}: {attribute.value}
                </div>
              ))
            )}
            {entry.kind === "record" && entry.note && <div className="timeline-card-line is-note">{entry.note}</div>}
          </div>
        </li>
      ))}
    </ol>
  );
}

/** The month calendar tab: days with entries dotted, the chosen day's entries below. */
export function EventCalendarPanel({ entries, hasRecords }: { entries: TimelineEntry[]; hasRecords: boolean }) {
  const today = dateKey(new Date(clockNow()));
  const [month, setMonth] = useState(() => ({ year: Number(today.slice(0, 4)), month: Number(today.slice(5, 7)) }));
  const [selected, setSelected] = useState(today);
  const counts = useMemo(() => entryCountsByDay(entries), [entries]);
  const dayEntries = entries.filter((entry) => dateKey(new Date(entry.at)) === selected);
  const step = (delta: number) =>
    setMonth((current) => {
      const index = current.year * 12 + current.month - 1 + delta;
      return { year: Math.floor(index / 12), month: (index % 12) + 1 };
    });
  return (
    <div className="event-calendar">
      <div className="event-calendar-card">
        <div className="event-calendar-head">
          <button type="button" className="circle-button" aria-label="上个月" title="上个月" onClick={() => step(-1)}>
            <SvgIcon path={mdiChevronLeft} size={18} />
          </button>
          <span className="event-calendar-title">
            {month.year}年{month.month}月
          </span>
          <button type="button" className="circle-button" aria-label="下个月" title="下个月" onClick={() => step(1)}>
            <SvgIcon path={mdiChevronRight} size={18} />
          </button>
        </div>
        <MonthCalendar year={month.year} month={month.month} today={today} selected={selected} counts={counts} onSelect={setSelected} />
      </div>
      <div className="event-calendar-day">
        <span className="event-calendar-day-label">{calendarDateLabel(selected)}</span>
        <span className="event-calendar-day-count">{dayEntries.length} 条记录</span>
      </div>
      {dayEntries.length > 0 ? (
        <CompactMixedTimeline entries={dayEntries} />
      ) : (
        <div className="empty-state">
          <p className="empty-state-title">暂无记录</p>
          <p className="empty-state-text">所选日期还没有事件或专注记录</p>
        </div>
      )}
      {!hasRecords && <p className="event-calendar-footnote">记录后，日期会自动在日历中标记</p>}
    </div>
  );
}
