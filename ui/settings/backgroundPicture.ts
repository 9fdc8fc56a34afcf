// The user's own window picture: read from a local file, scaled down to the window's width at most
// and kept as a JPEG data URL in the view preferences, which live in the web view's small local
// storage; a full-size photo would not fit there.

export const MAX_PICTURE_WIDTH = 1920;
export const PICTURE_QUALITY = 0.82;
/** Beyond this a file is not worth decoding: it would stall the window for seconds. */
export const MAX_PICTURE_FILE_BYTES = 40 * 1024 * 1024;

export const NOT_A_PICTURE_MESSAGE = "请选择图片文件";
export const PICTURE_TOO_LARGE_MESSAGE = "图片文件过大，请选择 40MB 以内的图片";
export const READ_FAILED_MESSAGE = "读取图片失败";
export const DECODE_FAILED_MESSAGE = "图片解析失败";
export const PROCESS_FAILED_MESSAGE = "图片处理失败";
export const STORE_FAILED_MESSAGE = "图片无法保存，请换一张较小的图片";

/** The stored size: never wider than `maxWidth`, never enlarged, both sides whole pixels. */
export function scaledSize(width: number, height: number, maxWidth = MAX_PICTURE_WIDTH): { width: number; height: number } {
  if (width <= maxWidth) return { width: Math.round(width), height: Math.round(height) };
  const scale = maxWidth / width;
  return { width: Math.round(width * scale), height: Math.max(1, Math.round(height * scale)) };
}

/** Why a chosen file cannot become the background, or null when it may be tried. */
export function pictureFileProblem(file: { type: string; size: number }): string | null {
  if (!file.type.startsWith("image/")) return NOT_A_PICTURE_MESSAGE;
  if (file.size > MAX_PICTURE_FILE_BYTES) return PICTURE_TOO_LARGE_MESSAGE;
  return null;
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(READ_FAILED_MESSAGE)));
    reader.onerror = () => reject(new Error(READ_FAILED_MESSAGE));
    reader.readAsDataURL(file);
  });
}

function decode(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => (image.naturalWidth > 0 ? resolve(image) : reject(new Error(DECODE_FAILED_MESSAGE)));
    image.onerror = () => reject(new Error(DECODE_FAILED_MESSAGE));
    image.src = url;
  });
}

/** Reads, decodes, scales and re-encodes the picture; fails with the user's message. */
export async function fileToBackgroundDataUrl(file: Blob, maxWidth = MAX_PICTURE_WIDTH, quality = PICTURE_QUALITY): Promise<string> {
  const image = await decode(await readAsDataUrl(file));
  const size = scaledSize(image.naturalWidth, image.naturalHeight, maxWidth);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error(PROCESS_FAILED_MESSAGE);
  context.drawImage(image, 0, 0, size.width, size.height);
  const url = canvas.toDataURL("image/jpeg", quality);
  if (!url.startsWith("data:image/jpeg")) throw new Error(PROCESS_FAILED_MESSAGE);
  return url;
}
