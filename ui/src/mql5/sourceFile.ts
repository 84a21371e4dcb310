// The text of a chosen MQL5 file: what is refused before reading, and how its bytes are decoded.
//   const refusal = sourceFileRefusal(file.name, file.size);
//   const text = decodeSource(new Uint8Array(await file.arrayBuffer()));

export const MAX_SOURCE_FILE_BYTES = 4_000_000;

export const TOO_LARGE = "This file is larger than 4 MB. VELMAR reads one Expert Advisor at a time.";
export const COMPILED = "This is a compiled file. VELMAR reads the source, the .mq5 file MetaEditor compiles it from.";

const COMPILED_NAME = /\.ex[45]$/i;

/** Why a file is not read, the size tested first; null when it may be read. */
export function sourceFileRefusal(name: string, size: number): string | null {
  if (size > MAX_SOURCE_FILE_BYTES) return TOO_LARGE;
  if (COMPILED_NAME.test(name)) return COMPILED;
  return null;
}

const BYTE_ORDER_MARKS: readonly { bytes: readonly number[]; encoding: string }[] = [
  { bytes: [0xff, 0xfe], encoding: "utf-16le" },
  { bytes: [0xfe, 0xff], encoding: "utf-16be" },
  { bytes: [0xef, 0xbb, 0xbf], encoding: "utf-8" },
];

/** How many leading bytes are looked at for the zero bytes of UTF-16 without a byte order mark. */
const SNIFF_BYTES = 512;
const SNIFF_MIN_BYTES = 8;

/** UTF-16 little-endian without a mark: more than a quarter of the first bytes are zeros at odd positions. */
function looksUtf16le(bytes: Uint8Array): boolean {
  const head = Math.min(bytes.length, SNIFF_BYTES);
  if (head < SNIFF_MIN_BYTES) return false;
  let zeros = 0;
  for (let i = 1; i < head; i += 2) if (bytes[i] === 0) zeros++;
  return zeros > head / 4;
}

// ignoreBOM keeps a mark that follows the one already passed over as text.
const decode = (encoding: string, bytes: Uint8Array, fatal = false) =>
  new TextDecoder(encoding, { fatal, ignoreBOM: true }).decode(bytes);

// Bytes 0x80 to 0x9F of windows-1252; every other byte is the code point of its value. Decoded here,
// not by TextDecoder, because some runtimes read this label as Latin-1.
const WINDOWS_1252_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

/** Each byte as one UTF-16 little-endian unit, decoded in one call. */
function decodeWindows1252(bytes: Uint8Array): string {
  const units = new Uint8Array(bytes.length * 2);
  bytes.forEach((b, i) => {
    const unit = b >= 0x80 && b <= 0x9f ? WINDOWS_1252_HIGH[b - 0x80] : b;
    units[2 * i] = unit & 0xff;
    units[2 * i + 1] = unit >> 8;
  });
  return decode("utf-16le", units);
}

/** The text of a source file: by its byte order mark, else UTF-16 by its zero bytes, else strict UTF-8, else windows-1252. */
export function decodeSource(bytes: Uint8Array): string {
  const marked = BYTE_ORDER_MARKS.find((m) => m.bytes.every((b, i) => bytes[i] === b));
  if (marked) return decode(marked.encoding, bytes.subarray(marked.bytes.length));
  if (looksUtf16le(bytes)) return decode("utf-16le", bytes);
  try {
    return decode("utf-8", bytes, true);
  } catch {
    return decodeWindows1252(bytes);
  }
}
