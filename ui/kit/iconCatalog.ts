// The icons a task list can wear: set icons drawn from Material Design Icons (bundled with the
// app, see mdiIcons.ts) and emoji. Each option carries Chinese and English keywords so that the
// picker's search finds "学习" as readily as "book".

export type IconCategory =
  | "recommended"
  | "work"
  | "study"
  | "sport"
  | "life"
  | "todo"
  | "health"
  | "travel"
  | "entertainment"
  | "creative"
  | "food"
  | "nature"
  | "technology"
  | "finance"
  | "social"
  | "tools"
  | "emoji";

export type IconSource = "icon" | "emoji";

export interface IconCategoryTab {
  id: IconCategory;
  label: string;
}

export interface TaskListIconOption {
  key: string;
  label: string;
  /** The icon key stored on the list: "mdi:<name>" or "emoji:<emoji>". */
  icon: string;
  category: IconCategory;
  /** Lower-case, space-separated search words in Chinese and English. */
  keywords: string;
  recommended: boolean;
}

export const taskListIconCategoryTabs: readonly IconCategoryTab[] = [
  { id: "recommended", label: "推荐" },
  { id: "work", label: "工作" },
  { id: "study", label: "学习" },
  { id: "sport", label: "运动健身" },
  { id: "life", label: "生活" },
  { id: "todo", label: "待办" },
  { id: "health", label: "健康" },
  { id: "travel", label: "出行" },
  { id: "entertainment", label: "娱乐" },
  { id: "creative", label: "创作" },
  { id: "food", label: "美食餐饮" },
  { id: "nature", label: "自然植物" },
  { id: "technology", label: "科技设备" },
  { id: "finance", label: "财务" },
  { id: "social", label: "沟通" },
  { id: "tools", label: "工具" },
  { id: "emoji", label: "Emoji" },
];

/** Tab labels of the emoji source, which groups its options more broadly. */
export const emojiCategoryLabels: Partial<Record<IconCategory, string>> = {
  work: "工作学习",
  study: "学习教育",
  sport: "运动健身",
  health: "健康生活",
  entertainment: "娱乐休闲",
  food: "美食餐饮",
  nature: "自然植物",
  technology: "科技设备",
};

export const emojiRecommendedKeys: ReadonlySet<string> = new Set(
  ["briefcase", "books", "house", "check", "calendar", "star", "heart", "rocket", "target", "coffee", "water", "run", "money", "chat", "tool", "smile"].map(
    (name) => `emoji-${name}`,
  ),
);

type SetIconCategory = "work" | "study" | "life" | "todo" | "health" | "travel" | "entertainment" | "creative" | "finance" | "social" | "tools";

const CATEGORY_ENGLISH: Record<SetIconCategory, string> = {
  work: "work office",
  study: "study school learn",
  life: "life home daily",
  todo: "todo task check",
  health: "health sport fitness",
  travel: "travel trip transport",
  entertainment: "fun entertainment hobby",
  creative: "creative design art",
  finance: "finance money",
  social: "social chat communication",
  tools: "tools utility",
};

/** How many options of each set category count as recommended (the first ones listed). */
const RECOMMENDED_PER_CATEGORY = 3;

// Chinese words for the English parts of icon names, so a Chinese search finds icons whose
// own label uses another word ("日历" finds every calendar).
const WORD_TRANSLATIONS: Record<string, string> = {
  calendar: "日历 日程",
  clock: "时间 时钟",
  timer: "计时 时间",
  book: "书 读书",
  heart: "心 爱",
  star: "星",
  chart: "图表 统计",
  file: "文件",
  folder: "文件夹",
  account: "人 用户",
  food: "食物 吃饭",
  music: "音乐",
  car: "车",
  home: "家",
  cash: "钱",
  currency: "钱 货币",
  phone: "电话",
  email: "邮件",
  chat: "聊天",
  message: "消息",
  camera: "相机 拍照",
  movie: "电影",
  water: "水",
  check: "完成 打卡",
  flag: "旗帜",
  target: "目标",
  map: "地图",
  weather: "天气",
  gift: "礼物",
  cart: "购物",
};

const SET_ICON_SOURCE: Record<SetIconCategory, string> = {
  work: [
    "briefcase-outline 公文包|folder-wrench 工具文件夹|folder-outline 文件夹|",
    "file-document-outline 文档|clipboard-text-outline 剪贴板|presentation 演示|",
    "chart-bar 柱状图|chart-line 折线图|chart-pie 饼图|calendar-month-outline 月历|",
    "calendar-clock-outline 日程|email-outline 邮件|phone-outline 电话|",
    "account-tie-outline 职员|account-group-outline 团队|domain 公司|",
    "office-building-outline 办公楼|desk 办公桌|laptop 笔记本电脑|monitor 显示器|",
    "printer-outline 打印机|fax 传真|stamper 印章|badge-account-outline 工牌|",
    "card-account-details-outline 名片|handshake-outline 合作|target 目标|",
    "bullseye-arrow 命中目标|flag-outline 旗帜|lightbulb-outline 灵感|",
    "rocket-launch-outline 发射|chart-gantt 甘特图|finance 财报|file-chart-outline 报表|",
    "file-sign 签署|file-table-outline 表格|folder-multiple-outline 资料|archive-outline 归档|",
    "inbox-outline 收件箱|send-outline 发送|forum-outline 讨论|video-outline 视频会议|",
    "microphone-outline 麦克风|timer-outline 计时|clock-outline 时钟|",
    "calendar-check-outline 完成日程|sitemap-outline 组织架构|source-branch 分支|code-tags 代码|",
    "bug-outline 缺陷|server-outline 服务器|cloud-upload-outline 上传",
  ].join(""),
  study: [
    "book-open-page-variant-outline 阅读|book-outline 书本|bookshelf 书架|",
    "library-outline 图书馆|notebook-outline 笔记本|pencil-outline 铅笔|pen 钢笔|",
    "fountain-pen-tip 笔尖|lead-pencil 素描|eraser 橡皮|ruler 直尺|",
    "calculator-variant-outline 计算器|school-outline 学校|bag-personal-outline 书包|",
    "certificate-outline 证书|trophy-outline 奖杯|medal-outline 奖牌|translate 翻译|",
    "alphabetical-variant 字母|abacus 算盘|flask-outline 实验|test-tube 试管|microscope 显微镜|",
    "atom 原子|dna 基因|math-compass 圆规|math-integral 积分|sigma 求和|function-variant 函数|",
    "earth 地理|map-outline 地图|globe-model 地球仪|telescope 望远镜|brain 大脑|",
    "head-lightbulb-outline 思考|lightbulb-on-outline 顿悟|card-text-outline 卡片|",
    "cards-outline 记忆卡|bookmark-outline 书签|newspaper-variant-outline 报纸|",
    "file-pdf-box 讲义|clipboard-edit-outline 作业|head-question-outline 提问|",
    "comment-question-outline 答疑|history 历史|language-python 编程|laptop-account 网课|",
    "human-male-board 讲台|google-classroom 课堂|presentation-play 授课|",
    "chart-timeline-variant 复习计划|checkbox-marked-circle-outline 考试通过",
  ].join(""),
  life: [
    "home-outline 家|sofa-outline 沙发|bed-outline 床|lamp-outline 台灯|washing-machine 洗衣机|",
    "broom 打扫|vacuum-outline 吸尘器|silverware-fork-knife 餐具|pot-steam-outline 做饭|",
    "fridge-outline 冰箱|cart-outline 购物车|shopping-outline 购物|basket-outline 菜篮|",
    "gift-outline 礼物|cake-variant-outline 蛋糕|party-popper 庆祝|baby-face-outline 宝宝|",
    "human-child 孩子|dog 狗狗|cat 猫咪|paw 宠物|flower-outline 花|sprout-outline 绿植|",
    "watering-can-outline 浇水|shower-head 洗澡|toothbrush 刷牙|hanger 衣架|",
    "tshirt-crew-outline 衣服|shoe-sneaker 鞋子|umbrella-outline 雨伞|weather-sunny 晴天|",
    "weather-night 夜晚|sleep 睡眠|alarm 闹钟|key-outline 钥匙|lock-outline 门锁|door 门|",
    "lightbulb-variant-outline 灯泡|water-outline 水|fire 燃气|flash-outline 电|",
    "trash-can-outline 垃圾|recycle 回收|mailbox-outline 信箱|package-variant-closed 快递|",
    "car-outline 汽车|parking 停车|hair-dryer-outline 吹风机|iron-outline 熨斗|candle 蜡烛|",
    "heart-outline 爱心|account-heart-outline 家人",
  ].join(""),
  todo: [
    "checkbox-marked-outline 已完成|checkbox-blank-outline 待完成|check-circle-outline 完成|",
    "check-all 全部完成|format-list-checks 清单|format-list-bulleted 列表|",
    "format-list-numbered 编号列表|clipboard-check-outline 待办板|clipboard-list-outline 任务单|",
    "playlist-check 任务列表|note-outline 便签|note-edit-outline 编辑便签|sticker-outline 贴纸|",
    "pin-outline 置顶|flag-checkered 终点|flag-variant-outline 标记|star-outline 星标|",
    "alert-circle-outline 重要|bell-outline 提醒|bell-ring-outline 响铃|alarm-check 定时完成|",
    "calendar-today 今天|calendar-week 本周|calendar-range 日期范围|calendar-plus 新增日程|",
    "calendar-remove 取消日程|calendar-sync 重复日程|repeat 重复|autorenew 循环|progress-check 进度|",
    "progress-clock 进行中|timer-sand 等待|clock-check-outline 按时|clock-alert-outline 逾期|",
    "priority-high 高优先级|priority-low 低优先级|label-outline 标签|tag-outline 标记签|",
    "tag-multiple-outline 多标签|folder-check-outline 归类|inbox-arrow-down-outline 收集箱|",
    "format-list-group 分组|view-dashboard-outline 看板|view-column-outline 分栏|",
    "view-grid-outline 四象限|sort-ascending 排序|filter-outline 筛选|magnify 查找|",
    "plus-circle-outline 新增|minus-circle-outline 移除|undo-variant 撤销|",
    "text-box-check-outline 检查单",
  ].join(""),
  health: [
    "heart-pulse 心率|hospital-box-outline 医院|medical-bag 药箱|pill 药片|needle 注射|",
    "bandage 创可贴|stethoscope 听诊器|thermometer 体温|tooth-outline 牙齿|eye-outline 视力|",
    "ear-hearing 听力|lungs 肺|scale-bathroom 体重秤|cup-water 喝水|water-check-outline 饮水达标|",
    "food-apple-outline 苹果|carrot 胡萝卜|nutrition 营养|leaf 轻食|run 跑步|walk 散步|bike 骑行|",
    "swim 游泳|dumbbell 哑铃|weight-lifter 举重|yoga 瑜伽|meditation 冥想|jump-rope 跳绳|",
    "basketball 篮球|soccer 足球|tennis 网球|badminton 羽毛球|table-tennis 乒乓球|volleyball 排球|",
    "hiking 徒步|ski 滑雪|karate 空手道|human-handsup 拉伸|stairs 爬楼梯|shoe-print 步数|",
    "sleep-off 早起|power-sleep 午睡|emoticon-happy-outline 好心情|emoticon-sad-outline 坏心情|",
    "smoking-off 戒烟|glass-cocktail-off 戒酒|spa-outline 养生|hand-wash-outline 洗手|",
    "face-mask-outline 口罩|blood-bag 献血|doctor 医生|calendar-heart 经期",
  ].join(""),
  travel: [
    "airplane 飞机|airplane-takeoff 起飞|train 火车|subway-variant 地铁|bus 公交|taxi 出租车|",
    "car-side 自驾|motorbike 摩托|ferry 轮渡|sail-boat 帆船|rocket-outline 火箭|bicycle 自行车|",
    "foot-print 漫步|map-marker-outline 地点|map-marker-radius-outline 周边|",
    "map-search-outline 找路|navigation-variant-outline 导航|compass-outline 指南针|",
    "routes 路线|road-variant 公路|bridge 桥|city-variant-outline 城市|beach 海滩|island 海岛|",
    "pine-tree 森林|image-filter-hdr 山|tent 露营|campfire 篝火|bag-suitcase-outline 行李箱|",
    "bag-checked 托运|passport 护照|ticket-outline 门票|ticket-confirmation-outline 车票|",
    "bed-king-outline 酒店|home-city-outline 民宿|food-fork-drink 美食|camera-outline 相机|",
    "binoculars 望远|earth-arrow-right 出国|currency-usd 换汇|wallet-travel 旅行钱包|",
    "gas-station-outline 加油|ev-station 充电站|car-wrench 修车|sign-direction 路牌|castle 城堡|",
    "ferris-wheel 摩天轮|town-hall 博物馆|church-outline 教堂|weather-partly-cloudy 天气|",
    "sunglasses 墨镜|airballoon-outline 热气球",
  ].join(""),
  entertainment: [
    "movie-open-outline 电影|filmstrip 胶片|television-classic 电视|youtube-tv 剧集|",
    "music-note 音乐|headphones 耳机|guitar-acoustic 吉他|piano 钢琴|violin 小提琴|",
    "microphone-variant 唱歌|gamepad-variant-outline 游戏|controller-classic-outline 手柄|",
    "cards-playing-outline 扑克|dice-multiple-outline 骰子|chess-knight 国际象棋|",
    "puzzle-outline 拼图|domino-mask 面具|drama-masks 戏剧|ticket 票券|popcorn 爆米花|",
    "glass-cocktail 鸡尾酒|balloon 气球|firework 烟花|account-music K歌|radio 电台|podcast 播客|",
    "book-open-variant 小说|book-open-page-variant 漫画|palette-outline 绘画|camera-iris 摄影|",
    "image-outline 图片|star-circle-outline 追星|heart-box-outline 收藏|fish 钓鱼|",
    "billiards 台球|bowling 保龄球|golf 高尔夫|rabbit 萌宠|glass-wine 品酒|coffee-outline 咖啡馆|",
    "tea-outline 喝茶|food-variant 美食|roller-skate 轮滑|skateboard 滑板|kite 风筝|",
    "slot-machine-outline 游戏厅|magic-staff 魔术|spotify 歌单|account-music-outline 演唱会|",
    "theater 剧场|emoticon-excited-outline 开心|bookmark-music-outline 收藏歌曲",
  ].join(""),
  creative: [
    "brush-outline 画笔|palette-swatch-outline 色卡|draw 绘图|draw-pen 签字笔|pencil-ruler 设计|",
    "vector-bezier 矢量|vector-square 图形|shape-outline 形状|format-paint 格式刷|spray 喷漆|",
    "format-color-fill 填色|image-edit-outline 修图|camera-enhance-outline 拍照|",
    "video-vintage 拍视频|movie-edit-outline 剪辑|filmstrip-box-multiple 素材|",
    "music-clef-treble 作曲|waveform 录音|feather 写作|script-text-outline 剧本|",
    "text-box-edit-outline 文稿|notebook-edit-outline 手账|book-edit-outline 写书|",
    "post-outline 文章|lightbulb-group-outline 创意|thought-bubble-outline 脑暴|",
    "sticker-emoji 表情包|drawing 涂鸦|format-font 字体|typewriter 打字机|scissors-cutting 剪纸|",
    "chess-pawn 桌游设计|bottle-tonic-outline 调香|tshirt-v-outline 服装设计|",
    "hammer-screwdriver 手作|cube-outline 建模|printer-3d 3D打印|web 网站|",
    "application-edit-outline 应用设计|cellphone-screenshot 截图|animation-outline 动画|",
    "layers-outline 图层|grid 网格|crop 裁剪|auto-fix 魔法|star-four-points-outline 灵光|",
    "flower-tulip-outline 插花|flower-poppy 花艺|glasses 阅读|clover 幸运|looks 彩虹|",
    "creation 创作",
  ].join(""),
  finance: [
    "cash 现金|cash-multiple 钞票|currency-cny 人民币|wallet-outline 钱包|",
    "credit-card-outline 信用卡|bank-outline 银行|piggy-bank-outline 存钱罐|safe 保险箱|",
    "chart-areaspline 走势|chart-box-outline 报表图|chart-bell-curve 分布|trending-down 下跌|",
    "trending-up 上涨|calculator 计算|receipt-text-outline 发票|invoice-list-outline 账单|",
    "file-document-multiple-outline 合同|bitcoin 加密货币|gold 黄金|diamond-stone 钻石|",
    "sale-outline 促销|tag-text-outline 价签|cart-arrow-down 消费|basket-check-outline 采购|",
    "home-percent 房贷|car-clock 车贷|hand-coin-outline 借款|cash-refund 退款|cash-plus 收入|",
    "cash-minus 支出|bank-transfer 转账|swap-horizontal 兑换|percent-outline 利率|",
    "scale-balance 平衡|shield-check-outline 保险|account-cash-outline 工资|",
    "briefcase-variant-outline 投资|chart-line-variant 股票|treasure-chest 宝箱|",
    "circle-multiple-outline 硬币|contactless-payment 支付|qrcode-scan 扫码|",
    "wallet-giftcard 礼品卡|ticket-percent-outline 优惠券|numeric 数字|chart-donut 预算|",
    "target-account 财务目标|calendar-month 月账|clipboard-list 记账|file-chart 年报|",
    "gift-open-outline 红包|hand-heart-outline 捐赠",
  ].join(""),
  social: [
    "chat-outline 聊天|chat-processing-outline 消息|message-text-outline 短信|forum 群聊|",
    "comment-outline 评论|email-open-outline 来信|phone-in-talk-outline 通话|",
    "video-account 视频通话|account-multiple-outline 好友|account-plus-outline 加好友|",
    "account-heart 恋人|account-child-outline 亲子|human-greeting-variant 打招呼|",
    "hand-wave-outline 挥手|handshake 握手|heart-multiple-outline 喜欢|thumb-up-outline 点赞|",
    "share-variant-outline 分享|at 提及|pound 话题|bullhorn-outline 广播|newspaper 新闻|rss 订阅|",
    "web-box 网站|wifi 无线网|cellphone 手机|cellphone-message 手机消息|",
    "card-account-mail-outline 通讯录|contacts-outline 联系人|calendar-account-outline 约会|",
    "glass-mug-variant 聚会|food-turkey 聚餐|cake 生日|gift 送礼|beer-outline 喝一杯|church 婚礼|",
    "ring 戒指|flower 送花|mailbox-open-outline 回信|postage-stamp 邮票|email-fast-outline 急件|",
    "account-voice 演讲|account-group 社团|human-queue 排队|emoticon-outline 表情|",
    "emoticon-wink-outline 眨眼|emoticon-kiss-outline 亲亲|wechat 微信|sign-language 手语|",
    "translate-variant 外语|account-star-outline 偶像|home-group 邻里",
  ].join(""),
  tools: [
    "tools 工具箱|wrench-outline 扳手|hammer 锤子|screwdriver 螺丝刀|saw-blade 锯|",
    "tape-measure 卷尺|ruler-square 角尺|toolbox-outline 工具盒|cog-outline 设置|",
    "tune-variant 调节|key-variant 钥匙|lock-open-variant-outline 解锁|magnet 磁铁|",
    "flashlight 手电筒|battery-charging-outline 充电|power-plug-outline 插头|",
    "lightning-bolt-outline 电力|ladder 梯子|pipe-wrench 管钳|shovel 铲子|axe 斧头|pliers 钳子|",
    "bucket-outline 水桶|spray-bottle 喷壶|format-color-highlight 荧光笔|brush-variant 刷子|",
    "content-cut 剪刀|paperclip 回形针|pin 图钉|link-variant 链接|magnify-scan 扫描|",
    "barcode-scan 条码|qrcode 二维码|calculator-variant 计算器|scale 秤|timer-cog-outline 定时器|",
    "clock-digital 电子钟|alarm-light-outline 警报|fire-extinguisher 灭火器|hospital-box 急救箱|",
    "umbrella-closed-outline 伞|nail 钉子|screw-flat-top 螺丝|robot-outline 机器人|printer 打印|",
    "usb-flash-drive-outline U盘|harddisk 硬盘|router-wireless 路由器|remote 遥控器|",
    "thermostat 温控|cube-scan 测量|form-textbox 表单",
  ].join(""),
};

interface EmojiEntry {
  name: string;
  emoji: string;
  label: string;
  words: string;
  category: IconCategory;
}

// name, emoji, Chinese label, English words, category
const EMOJI_ENTRIES: readonly EmojiEntry[] = (
  [
    ["briefcase", "💼", "公文包", "briefcase work office", "work"],
    ["memo", "📝", "备忘", "memo note write", "work"],
    ["calendar", "📅", "日历", "calendar date schedule", "work"],
    ["chart", "📈", "增长", "chart growth trend", "work"],
    ["target", "🎯", "目标", "target goal aim", "work"],
    ["clipboard", "📋", "清单", "clipboard list", "work"],
    ["pushpin", "📌", "图钉", "pushpin pin", "work"],
    ["check", "✅", "完成", "check done complete", "work"],
    ["money", "💰", "金钱", "money bag finance", "work"],
    ["chat", "💬", "沟通", "chat talk message", "work"],
    ["mail", "📧", "邮件", "mail email", "work"],
    ["bell", "🔔", "提醒", "bell reminder notification", "work"],
    ["hourglass", "⏳", "等待", "hourglass time wait", "work"],
    ["books", "📚", "书籍", "books reading study", "study"],
    ["pencil", "✏️", "铅笔", "pencil write", "study"],
    ["graduation", "🎓", "毕业", "graduation school cap", "study"],
    ["abc", "🔤", "字母", "abc letters language", "study"],
    ["microscope", "🔬", "实验", "microscope science lab", "study"],
    ["globe", "🌍", "地球", "globe earth geography", "study"],
    ["bulb", "💡", "灵感", "bulb idea light", "study"],
    ["notebook", "📓", "笔记", "notebook notes", "study"],
    ["ruler", "📏", "尺子", "ruler measure", "study"],
    ["brain", "🧠", "思考", "brain think", "study"],
    ["puzzle", "🧩", "解题", "puzzle problem", "study"],
    ["trophy", "🏆", "成就", "trophy win award", "study"],
    ["run", "🏃", "跑步", "run running jog", "sport"],
    ["swim", "🏊", "游泳", "swim swimming", "sport"],
    ["bike", "🚴", "骑行", "bike cycling bicycle", "sport"],
    ["soccer", "⚽", "足球", "soccer football", "sport"],
    ["basketball", "🏀", "篮球", "basketball ball", "sport"],
    ["tennis", "🎾", "网球", "tennis ball", "sport"],
    ["badminton", "🏸", "羽毛球", "badminton shuttlecock", "sport"],
    ["pingpong", "🏓", "乒乓球", "ping pong table tennis", "sport"],
    ["muscle", "💪", "力量", "muscle strength gym", "sport"],
    ["yoga", "🧘", "瑜伽", "yoga meditation", "sport"],
    ["ski", "⛷️", "滑雪", "ski skiing snow", "sport"],
    ["medal", "🏅", "奖牌", "medal award", "sport"],
    ["heart", "❤️", "爱心", "heart love", "health"],
    ["house", "🏠", "家", "house home", "health"],
    ["sleep", "😴", "睡觉", "sleep rest", "health"],
    ["pill", "💊", "吃药", "pill medicine", "health"],
    ["water", "💧", "喝水", "water drink drop", "health"],
    ["apple", "🍎", "苹果", "apple fruit", "health"],
    ["tooth", "🦷", "牙齿", "tooth dental", "health"],
    ["bath", "🛁", "泡澡", "bath bathtub", "health"],
    ["smile", "😊", "微笑", "smile happy", "health"],
    ["laugh", "😄", "快乐", "laugh happy joy", "health"],
    ["hospital", "🏥", "医院", "hospital doctor", "health"],
    ["shower", "🚿", "淋浴", "shower wash", "health"],
    ["broom", "🧹", "打扫", "broom clean", "health"],
    ["movie", "🎬", "电影", "movie film cinema", "entertainment"],
    ["music", "🎵", "音乐", "music note song", "entertainment"],
    ["game", "🎮", "游戏", "game controller play", "entertainment"],
    ["guitar", "🎸", "吉他", "guitar instrument", "entertainment"],
    ["art", "🎨", "绘画", "art palette paint", "entertainment"],
    ["camera", "📷", "拍照", "camera photo", "entertainment"],
    ["party", "🎉", "庆祝", "party celebrate", "entertainment"],
    ["gift", "🎁", "礼物", "gift present", "entertainment"],
    ["star", "⭐", "星星", "star favourite", "entertainment"],
    ["headphone", "🎧", "耳机", "headphone listen", "entertainment"],
    ["ticket", "🎫", "门票", "ticket show", "entertainment"],
    ["dice", "🎲", "骰子", "dice board game", "entertainment"],
    ["mic", "🎤", "唱歌", "microphone sing karaoke", "entertainment"],
    ["coffee", "☕", "咖啡", "coffee cafe drink", "food"],
    ["tea", "🍵", "喝茶", "tea drink", "food"],
    ["rice", "🍚", "米饭", "rice meal", "food"],
    ["noodles", "🍜", "面条", "noodles ramen", "food"],
    ["cake", "🍰", "蛋糕", "cake dessert", "food"],
    ["pizza", "🍕", "披萨", "pizza", "food"],
    ["burger", "🍔", "汉堡", "burger hamburger", "food"],
    ["salad", "🥗", "沙拉", "salad healthy", "food"],
    ["grapes", "🍇", "葡萄", "grapes fruit", "food"],
    ["bread", "🍞", "面包", "bread breakfast", "food"],
    ["milk", "🥛", "牛奶", "milk drink", "food"],
    ["cooking", "🍳", "做饭", "cooking egg kitchen", "food"],
    ["sun", "☀️", "太阳", "sun sunny", "nature"],
    ["moon", "🌙", "月亮", "moon night", "nature"],
    ["rainbow", "🌈", "彩虹", "rainbow", "nature"],
    ["blossom", "🌸", "樱花", "blossom flower", "nature"],
    ["tree", "🌳", "大树", "tree", "nature"],
    ["clover", "🍀", "幸运草", "clover luck", "nature"],
    ["seedling", "🌱", "发芽", "seedling plant grow", "nature"],
    ["cactus", "🌵", "仙人掌", "cactus plant", "nature"],
    ["mountain", "⛰️", "山", "mountain hiking", "nature"],
    ["wave", "🌊", "海浪", "wave sea ocean", "nature"],
    ["cat", "🐱", "猫咪", "cat pet", "nature"],
    ["dog", "🐶", "狗狗", "dog pet", "nature"],
    ["plane", "✈️", "旅行", "plane travel flight", "nature"],
    ["laptop", "💻", "电脑", "laptop computer", "technology"],
    ["phone", "📱", "手机", "phone mobile", "technology"],
    ["rocket", "🚀", "火箭", "rocket launch", "technology"],
    ["robot", "🤖", "机器人", "robot ai", "technology"],
    ["tool", "🔧", "工具", "tool wrench fix", "technology"],
    ["gear", "⚙️", "齿轮", "gear settings", "technology"],
    ["battery", "🔋", "电量", "battery power", "technology"],
    ["satellite", "🛰️", "卫星", "satellite space", "technology"],
    ["keyboard", "⌨️", "键盘", "keyboard typing", "technology"],
    ["link", "🔗", "链接", "link chain", "technology"],
    ["lock", "🔒", "锁", "lock security", "technology"],
    ["tv", "📺", "电视", "tv television", "technology"],
  ] as const
).map(([name, emoji, label, words, category]) => ({ name, emoji, label, words, category }));

/** The category each emoji is filed under in the emoji source. */
export const emojiCategoryByKey: Readonly<Record<string, IconCategory>> = Object.fromEntries(
  EMOJI_ENTRIES.map((entry) => [`emoji-${entry.name}`, entry.category]),
);

const EMOJI_CATEGORY_REMAP: Partial<Record<IconCategory, IconCategory>> = {
  life: "health",
  todo: "work",
  travel: "nature",
  creative: "entertainment",
  finance: "work",
  social: "work",
  tools: "technology",
  emoji: "work",
  recommended: "work",
};

/** The category of an option as the emoji source groups it. */
export function normalizeEmojiCategory(option: Pick<TaskListIconOption, "key" | "category">): IconCategory {
  return emojiCategoryByKey[option.key] ?? EMOJI_CATEGORY_REMAP[option.category] ?? option.category;
}

function normalizeKeywords(text: string): string {
  return text.trim().toLowerCase().split(/\s+/).join(" ");
}

function setIconOptions(): TaskListIconOption[] {
  const options: TaskListIconOption[] = [];
  for (const category of Object.keys(SET_ICON_SOURCE) as SetIconCategory[]) {
    const categoryLabel = taskListIconCategoryTabs.find((tab) => tab.id === category)?.label ?? "";
    SET_ICON_SOURCE[category].split("|").forEach((entry, index) => {
      const [name, label] = entry.split(" ");
      const words = name.split("-");
      const translated = words.map((word) => WORD_TRANSLATIONS[word] ?? "").join(" ");
      options.push({
        key: `${category}-${name}`,
        label,
        icon: `mdi:${name}`,
        category,
        keywords: normalizeKeywords(`${label} ${words.join(" ")} ${translated} ${categoryLabel} ${CATEGORY_ENGLISH[category]}`),
        recommended: index < RECOMMENDED_PER_CATEGORY,
      });
    });
  }
  return options;
}

function emojiOptions(): TaskListIconOption[] {
  return EMOJI_ENTRIES.map((entry) => ({
    key: `emoji-${entry.name}`,
    label: entry.label,
    icon: `emoji:${entry.emoji}`,
    category: "emoji",
    keywords: normalizeKeywords(`${entry.label} ${entry.words} emoji 表情 符号`),
    recommended: false,
  }));
}

function uniqueByIcon(options: readonly TaskListIconOption[]): TaskListIconOption[] {
  const seen = new Set<string>();
  return options.filter((option) => {
    if (seen.has(option.icon)) return false;
    seen.add(option.icon);
    return true;
  });
}

/** Every option of the picker, emoji first, one per icon key. */
export const taskListIconOptions: readonly TaskListIconOption[] = uniqueByIcon([...emojiOptions(), ...setIconOptions()]);

export function iconSourceOfKey(key: string | null | undefined): IconSource {
  return typeof key === "string" && key.startsWith("emoji:") ? "emoji" : "icon";
}

export function optionSource(option: TaskListIconOption): IconSource {
  return iconSourceOfKey(option.icon);
}

/** The option's category within its source. */
export function optionCategory(option: TaskListIconOption): IconCategory {
  return optionSource(option) === "emoji" ? normalizeEmojiCategory(option) : option.category;
}

export function isRecommendedOption(option: TaskListIconOption): boolean {
  return option.recommended || (optionSource(option) === "emoji" && emojiRecommendedKeys.has(option.key));
}

export function optionsOfSource(source: IconSource, options: readonly TaskListIconOption[] = taskListIconOptions): TaskListIconOption[] {
  return options.filter((option) => optionSource(option) === source);
}

/**
 * The category tabs of a source: only categories that have options there, "推荐" only when
 * something is recommended, never the catch-all "Emoji" tab; emoji tabs use their own labels.
 */
export function iconPickerTabs(source: IconSource, options: readonly TaskListIconOption[] = taskListIconOptions): IconCategoryTab[] {
  const sourceOptions = optionsOfSource(source, options);
  const categories = new Set(sourceOptions.map(optionCategory));
  const hasRecommended = sourceOptions.some(isRecommendedOption);
  return taskListIconCategoryTabs
    .filter((tab) => tab.id !== "emoji")
    .filter((tab) => (tab.id === "recommended" ? hasRecommended : categories.has(tab.id)))
    .map((tab) => ({ id: tab.id, label: source === "emoji" ? (emojiCategoryLabels[tab.id] ?? tab.label) : tab.label }));
}

/**
 * The options shown in the grid: with a query, every option of the source whose label, icon key
 * or keywords contain the lower-cased query, whatever the tab; without one, the tab's options.
 */
export function filterIconOptions(
  source: IconSource,
  category: IconCategory,
  query: string,
  options: readonly TaskListIconOption[] = taskListIconOptions,
): TaskListIconOption[] {
  const sourceOptions = optionsOfSource(source, options);
  const needle = query.trim().toLowerCase();
  if (needle !== "") {
    return sourceOptions.filter(
      (option) =>
        option.label.toLowerCase().includes(needle) ||
        option.icon.toLowerCase().includes(needle) ||
        option.keywords.includes(needle),
    );
  }
  if (category === "recommended") return sourceOptions.filter(isRecommendedOption);
  return sourceOptions.filter((option) => optionCategory(option) === category);
}
