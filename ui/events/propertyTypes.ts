import type { PropertyDefinition } from "../model/properties";
import { upperText } from "../model/status";

// The seven kinds of value an event property can hold, in the order the type picker lists them.

export type PropertyType = "SWITCH" | "NUMBER" | "TEXT" | "SINGLE_CHOICE" | "MULTIPLE_CHOICE" | "RATING" | "IMAGE";

export interface PropertyTypeInfo {
  type: PropertyType;
  label: string;
  symbol: string;
  example: string;
}

export const PROPERTY_TYPES: readonly PropertyTypeInfo[] = [
  { type: "SWITCH", label: "开关", symbol: "◐", example: "例如：是否打折、是否完成" },
  { type: "NUMBER", label: "数字", symbol: "123", example: "例如：金额、数量" },
  { type: "TEXT", label: "文本", symbol: "T", example: "例如：地址、内容" },
  { type: "SINGLE_CHOICE", label: "单选", symbol: "◉", example: "例如：早餐、中餐、晚餐" },
  { type: "MULTIPLE_CHOICE", label: "多选", symbol: "☑", example: "例如：三餐菜品" },
  { type: "RATING", label: "评分", symbol: "★", example: "例如：满意度、质量评级" },
  { type: "IMAGE", label: "图片", symbol: "▧", example: "例如：照片记录、截图" },
];

/** The stored type in its canonical form; older clients wrote the choice types short. */
export function propertyType(type: unknown): string {
  const upper = upperText(type);
  if (upper === "SINGLE") return "SINGLE_CHOICE";
  if (upper === "MULTIPLE") return "MULTIPLE_CHOICE";
  return upper;
}

export function isChoiceType(type: unknown): boolean {
  const canonical = propertyType(type);
  return canonical === "SINGLE_CHOICE" || canonical === "MULTIPLE_CHOICE";
}

/** Whether a property of this type may be shown only when another property has a value. */
export function allowsDisplayCondition(type: unknown): boolean {
  const canonical = propertyType(type);
  return canonical !== "SWITCH" && canonical !== "IMAGE";
}

function infoOf(type: unknown): PropertyTypeInfo | undefined {
  const canonical = propertyType(type);
  return PROPERTY_TYPES.find((info) => info.type === canonical);
}

export function propertyTypeLabel(type: unknown): string {
  return infoOf(type)?.label ?? String(type ?? "");
}

export function propertyTypeSymbol(type: unknown): string {
  return infoOf(type)?.symbol ?? "·";
}

export function isRequiredProperty(property: PropertyDefinition): boolean {
  return property.required === true || property.isRequired === true;
}

export function propertySummary(property: PropertyDefinition): string {
  const unit = typeof property.unit === "string" ? property.unit.trim() : "";
  return `${propertyTypeLabel(property.type)}${unit !== "" ? ` (${unit})` : ""}${isRequiredProperty(property) ? " · 必填" : ""}`;
}

export function propertySymbolOf(property: PropertyDefinition): string {
  return propertyTypeSymbol(property.type);
}
