import { describe, expect, it } from "vitest";
import { COMPILED, decodeSource, sourceFileRefusal, TOO_LARGE } from "./sourceFile";

const utf16le = (text: string) => new Uint8Array(Buffer.from(text, "utf16le"));
const bytes = (...parts: (number[] | Uint8Array | string)[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...Buffer.from(p, "utf8")] : [...p])));

describe("decodeSource", () => {
  it.each([
    ["UTF-16 LE after its mark", bytes([0xff, 0xfe], utf16le("int é;")), "int é;"],
    ["UTF-16 BE after its mark", bytes([0xfe, 0xff, 0x00, 0x41, 0x00, 0xe9]), "Aé"],
    ["UTF-8 after its mark", bytes([0xef, 0xbb, 0xbf], "x = 'é';"), "x = 'é';"],
    ["UTF-8 after its mark, invalid bytes replaced", bytes([0xef, 0xbb, 0xbf, 0x41, 0xff]), "A\ufffd"],
    ["a second mark is text", bytes([0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf], "A"), "\ufeffA"],
    ["UTF-16 LE without a mark, by its zero bytes", utf16le("void OnTick() {}"), "void OnTick() {}"],
    ["6 bytes of UTF-16 are too few to tell", utf16le("abc"), "a\0b\0c\0"],
    ["a quarter of zeros is not more than a quarter", bytes([0x61, 0, 0x62, 0, 0x63, 0x64, 0x65, 0x66]), "a\0b\0cdef"],
    ["just over a quarter is UTF-16", bytes([0x61, 0, 0x62, 0, 0x63, 0, 0x65, 0x66]), "abc\u6665"],
    ["zeros only past the first 512 bytes", bytes("x".repeat(512), utf16le("ab")), `${"x".repeat(512)}a\0b\0`],
    ["strict UTF-8", bytes("double é = 1;"), "double é = 1;"],
    ["invalid UTF-8 as windows-1252", bytes("caf", [0xe9, 0x20, 0x80, 0x81, 0x9f, 0xff]), "café €\u0081Ÿÿ"],
    ["an empty file", bytes(), ""],
  ])("%s", (_, input, text) => {
    expect(decodeSource(input)).toBe(text);
  });
});

describe("sourceFileRefusal", () => {
  it.each([
    ["robot.mq5", 4_000_001, TOO_LARGE],
    ["robot.mq5", 4_000_000, null],
    ["robot.EX5", 10, COMPILED],
    ["robot.ex4", 10, COMPILED],
    ["robot.Ex5", 5_000_000, TOO_LARGE],
    ["robot.mq4", 10, null],
    ["ex5.mq5", 10, null],
    ["robot.ex50", 10, null],
  ])("%s of %i bytes", (name, size, refusal) => {
    expect(sourceFileRefusal(name, size)).toBe(refusal);
  });
});
