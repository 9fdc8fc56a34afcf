// Records of the sync document. Other clients (the mobile apps) write the same records and may add
// fields we do not know, so every record type keeps an open index signature: an edit copies the
// whole stored record and overrides only what changed, and the unknown fields travel back intact.
// Every known field is optional because any client may leave it out; readers default them.

/** Fields every entity record shares. `updated_at` is the merge clock. */
export interface EntityRecord {
  id: string;
  status?: string;
  created_at?: number;
  updated_at?: number;
  [field: string]: unknown;
}

export interface TaskList extends EntityRecord {
  name?: string;
  /** "NORMAL", "TODO" or "GOAL"; read through `taskListType`. */
  type?: string;
  icon?: string;
  sort_order?: number;
}

export interface TaskItem extends EntityRecord {
  task_list_id?: string | null;
  /** "EVENT_ITEM", "GOAL" or "GOAL_PLAN_GROUP", compared upper-cased. */
  type?: string;
  entity_id?: string;
  sort_order?: number;
  is_visible?: boolean;
  is_expanded?: boolean;
}

/** An event; the wire calls it a focus item. */
export interface FocusItem extends EntityRecord {
  task_list_id?: string | null;
  name?: string;
  icon?: string;
  color?: string;
  sort_order?: number;
  enable_focus?: boolean;
  focus_item_mode?: string;
  target_duration?: number;
  rest_duration?: number;
  quick_checkin_duration?: number;
  is_quick_checkin?: boolean;
  is_quick_record?: boolean;
  action_mode?: string;
  view_type?: string;
  tags?: string;
  /** JSON text of the property definitions. */
  dynamic_properties?: string;
  /** JSON text of an object. */
  extra_info?: string;
  mode?: string;
  repeatType?: string;
  focus_mode?: string;
  whitelist_apps?: string;
  reward_type?: string;
  reward_points?: number;
  reward_time_interval?: number;
}

export interface FocusSession extends EntityRecord {
  focus_item_id?: string;
  focus_item_name?: string;
  entity_type?: string;
  entity_id?: string;
  start_time?: number;
  end_time?: number;
  /** Seconds; 0 or less means the session is ignored. */
  duration?: number;
  mood?: string | null;
  reflection?: string | null;
  notes?: string | null;
  is_manual_entry?: boolean;
}

/** Written by other clients only; carried through merges, never read. */
export type FocusPointRecord = EntityRecord;

export interface EventRecord extends EntityRecord {
  event_id?: string;
  start_timestamp?: number;
  end_timestamp?: number | null;
  /** JSON text: property id to value text. */
  property_values?: string;
}

export interface Todo extends EntityRecord {
  task_list_id?: string;
  parent_id?: string | null;
  name?: string;
  description?: string;
  note?: string;
  date_type?: string;
  /** Local midnight in ms; other clients may send "YYYYMMDD" or "YYYY-MM-DD" text. */
  due_date?: number | string | null;
  due_time?: string | null;
  schedule_mode?: string;
  is_all_day?: boolean;
  end_date?: number | string | null;
  end_time?: string | null;
  reminders?: string;
  repeat_type?: string;
  repeat_days?: number | null;
  repeat_interval_unit?: string | null;
  repeat_end_date?: number | null;
  repeat_end_count?: number | null;
  execution_model_version?: number;
  repeat_series_id?: string | null;
  series_start_at?: number | null;
  series_end_at?: number | null;
  extra_info?: string;
  quadrant?: string;
  group_id?: string | null;
  linked_event_id?: string | null;
  calendar_event_id?: string | null;
  is_completed?: boolean;
  completed_at?: number | null;
  sort_order?: number;
}

export interface TodoGroup extends EntityRecord {
  task_list_id?: string;
  name?: string;
  sort_order?: number;
}

export interface TodoExecutionRecord extends EntityRecord {
  todo_id?: string;
  scheduled_at?: number;
  cycle_date?: unknown;
  execution_status?: string;
  completed_at?: number | null;
  /** JSON text of an array. */
  sub_todo_snapshot?: string;
}

export interface Goal extends EntityRecord {
  task_list_id?: string;
  title?: string;
  start_date?: number;
  end_date?: number;
  encouragement?: string;
  enable_real_time_countdown?: boolean;
  background_type?: string;
  custom_background_path?: string;
}

export interface PlanGroup extends EntityRecord {
  task_list_id?: string;
  name?: string;
  sort_order?: number;
}

export interface Plan extends EntityRecord {
  plan_group_id?: string;
  name?: string;
  date_type?: string;
  start_date?: number | null;
  end_date?: number | null;
  repeat_type?: string;
  week_days?: number[];
  month_days?: number[];
  interval_days?: number;
  interval_weeks?: number;
  interval_months?: number;
  weekly_days?: number;
  monthly_days?: number;
  custom_rule?: string;
  record_type?: string;
  has_target_amount?: boolean;
  target_amount?: number;
  unit?: string;
  check_in_swipe_amount?: number;
  linked_entity_type?: string | null;
  linked_entity_id?: string | null;
  linked_entity_name?: string | null;
  linked_property_id?: string | null;
  linked_property_name?: string | null;
  linked_stats_mode?: string | null;
  linked_stats_start_at?: number | null;
  extra_info?: string;
  today_completed_count?: number;
  total_completed_count?: number;
  sort_order?: number;
}

export interface PlanCompletionRecord extends EntityRecord {
  plan_id?: string;
  /** Local "YYYY-MM-DD". */
  date?: string;
  completed_amount?: number;
  total_amount_at_time?: number;
  target_amount?: number;
  record_type?: string;
  note?: string;
  focus_session_id?: string | null;
  event_record_id?: string | null;
}

export interface Countdown extends EntityRecord {
  task_list_id?: string;
  title?: string;
  target_at?: number;
  calendar_type?: string;
  lunar_month?: number | null;
  lunar_day?: number | null;
  lunar_leap?: boolean | null;
  repeat_type?: string;
  reminders?: string;
  background_type?: string;
  background_value?: string;
  background_full_value?: string | null;
  display_unit?: string;
  card_style?: string;
}

export interface WaterGoal extends EntityRecord {
  task_list_id?: string;
  card_title?: string;
  daily_goal?: number;
  quick_amount1?: number;
  quick_amount2?: number;
  quick_amount3?: number;
  view_type?: string;
}

export interface WaterRecord extends EntityRecord {
  water_goal_id?: string;
  amount?: number;
  record_time?: number;
}

export interface WeightGoal extends EntityRecord {
  task_list_id?: string;
  card_title?: string;
  has_target_weight?: boolean;
  target_weight?: number;
  height?: number;
  gender?: string;
  need_show_bmi?: boolean;
}

export interface WeightRecord extends EntityRecord {
  weight_goal_id?: string;
  weight?: number;
  record_time?: number;
  photo_file_name?: string | null;
}

/** The eighteen collections, in the order the service and the snapshot list them. */
export const SYNC_ARRAY_KEYS = [
  "focus_items",
  "focus_sessions",
  "focus_point_records",
  "task_lists",
  "task_items",
  "event_records",
  "todos",
  "todo_groups",
  "todo_execution_records",
  "goals",
  "plan_groups",
  "plans",
  "plan_completion_records",
  "countdowns",
  "water_goals",
  "water_records",
  "weight_goals",
  "weight_records",
] as const;

export type SyncArrayKey = (typeof SYNC_ARRAY_KEYS)[number];

export interface SyncCollections {
  focus_items: FocusItem[];
  focus_sessions: FocusSession[];
  focus_point_records: FocusPointRecord[];
  task_lists: TaskList[];
  task_items: TaskItem[];
  event_records: EventRecord[];
  todos: Todo[];
  todo_groups: TodoGroup[];
  todo_execution_records: TodoExecutionRecord[];
  goals: Goal[];
  plan_groups: PlanGroup[];
  plans: Plan[];
  plan_completion_records: PlanCompletionRecord[];
  countdowns: Countdown[];
  water_goals: WaterGoal[];
  water_records: WaterRecord[];
  weight_goals: WeightGoal[];
  weight_records: WeightRecord[];
}

/** The record type held by one collection. */
export type SyncEntity<K extends SyncArrayKey> = SyncCollections[K][number];

/** The whole document: collections, sync markers, and any other top-level key kept as it came. */
export interface SyncData extends SyncCollections {
  /** Opaque marker of the service's last download, stored as received. */
  sync_time?: unknown;
  /** The service's sync cursor (epoch ms) or null. */
  last_sync_timestamp: number | null;
  local_snapshot_schema_version?: number;
  [key: string]: unknown;
}
