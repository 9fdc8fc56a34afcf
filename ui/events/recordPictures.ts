import { fileToBackgroundDataUrl, pictureFileProblem } from "../settings/backgroundPicture";

// Pictures added to a record travel inside the record to every client, so they are kept small:
// scaled to a phone screen's width and re-encoded as JPEG.

export const RECORD_PICTURE_WIDTH = 1080;
export const RECORD_PICTURE_QUALITY = 0.78;

/** The picture as a data address for the record, or the message to show when it cannot be used. */
export async function recordPicture(file: File): Promise<{ url: string } | { error: string }> {
  const problem = pictureFileProblem(file);
  if (problem) return { error: problem };
  try {
    return { url: await fileToBackgroundDataUrl(file, RECORD_PICTURE_WIDTH, RECORD_PICTURE_QUALITY) };
  } catch (error) {
    return { error: error instanceof Error && error.message ? error.message : "图片处理失败" };
  }
}
