export type LoginIllustrationId = "lists" | "records" | "stats";

export interface LoginSlide {
  title: string;
  description: string;
  illustration: LoginIllustrationId;
  illustrationLabel: string;
}

export const LOGIN_SLIDE_INTERVAL_MS = 3_600;

/** The sign-in page's carousel, in order. */
export const loginSlides: readonly LoginSlide[] = [
  {
    title: "把清单拆成可行动的一天",
    description: "普通清单、待办清单和四象限视图，让事项从想法自然落到今天。",
    illustration: "lists",
    illustrationLabel: "清单视图插画",
  },
  {
    title: "记录每一次专注和完成",
    description: "为事件配置动态属性，快速记录状态、时长、评分和图片。",
    illustration: "records",
    illustrationLabel: "事件记录插画",
  },
  {
    title: "用统计看见自己的节奏",
    description: "热力图、趋势图和分布图，帮你复盘时间花在了哪里。",
    illustration: "stats",
    illustrationLabel: "统计复盘插画",
  },
];

/** The slide after `index`, wrapping around to the first. */
export function nextSlideIndex(index: number, count: number = loginSlides.length): number {
  return count <= 0 ? 0 : (index + 1) % count;
}
