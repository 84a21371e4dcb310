// Reading a file the user chose as UTF-8 text, within a size limit.

/** The part of a File the Engine reads. */
export interface ChosenFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/**
 * The file's bytes as UTF-8 text, refusing invalid sequences; a leading byte-order mark stays in the
 * text (the core skips it, and a digest of the text then matches the file's). Throws `tooLarge`
 * before reading a file over `limit` bytes, and `notText` (or the decoder's own words) for bytes
 * that are not UTF-8.
 */
export async function readUtf8File(file: ChosenFile, limit: number, tooLarge: string, notText?: string): Promise<string> {
  if (file.size > limit) throw tooLarge;
  const bytes = await file.arrayBuffer();
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch (error) {
    throw notText ?? (error instanceof Error ? error.message : String(error));
  }
}

/** The text of a rejection or a thrown value. */
export const failureText = (reason: unknown): string => (reason instanceof Error ? reason.message : String(reason));
