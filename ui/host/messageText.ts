// The text of a message to the host. A value that already exists as JSON text (a whole sync
// document the caller has just serialised to compare it) is spliced in as written: serialising
// a 30 MB document a second time costs the page most of a second.

/** JSON text to be sent as it stands, in place of the value it was made from. */
export class JsonText {
  constructor(readonly text: string) {}
}

// Only the small message around the spliced texts is searched for the marks, never the texts;
// the random part keeps a user's own text from ever reading as a mark.
const NONCE = Math.random().toString(36).slice(2);
const MARK = `\u0000json-text-${NONCE}:`;
const MARKED = new RegExp(`"\\\\u0000json-text-${NONCE}:(\\d+)"`, "g");

export function messageText(message: unknown): string {
  const texts: string[] = [];
  const text = JSON.stringify(message, (_key, value: unknown) =>
    value instanceof JsonText ? MARK + (texts.push(value.text) - 1) : value,
  );
  if (texts.length === 0) return text;
  return text.replace(MARKED, (_mark, index: string) => texts[Number(index)] ?? "null");
}
