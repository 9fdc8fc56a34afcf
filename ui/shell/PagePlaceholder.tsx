import { PageHeader } from "../kit/PageHeader";
import type { NavId } from "./routes";

/** The pages whose screens are still to come. */
export type PlaceholderNav = Exclude<NavId, "tasks">;

const PAGE_TEXTS: Record<PlaceholderNav, { title: string; subtitle: string }> = {
  today: { title: "今天", subtitle: "今天的待办、计划、事件与专注" },
  focus: { title: "专注", subtitle: "选择一个事件，留出一段不被打扰的时间" },
  stats: { title: "统计", subtitle: "记录与专注的统计" },
  view: { title: "回顾", subtitle: "按清单、时间线、日、周、月回顾安排与记录" },
};

/** Holds the place of a page whose screens are not part of the app yet. */
export function PagePlaceholder({ nav }: { nav: PlaceholderNav }) {
  const texts = PAGE_TEXTS[nav];
  return (
    <div className="page-placeholder" data-page={nav}>
      <PageHeader title={texts.title} subtitle={texts.subtitle} />
      <div className="empty-state is-page">
        <p className="empty-state-title">此页面即将开放</p>
        <p className="empty-state-text">你的数据已同步保存，可以先在「事项」中管理清单。</p>
      </div>
    </div>
  );
}
