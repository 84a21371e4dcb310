import { afterEach, describe, expect, it, vi } from "vitest";
import type { GraphDocument } from "../shared/graphDocument";
import { ACTIVE_PIECE_MS, COULD_NOT_READ, createReaderStore, initialReader, type SourceFile } from "./readerStore";
import { COMPILED, TOO_LARGE } from "./sourceFile";
import type { Mql5Translation } from "./translation";

const graph: GraphDocument = { formatVersion: 1, nodes: [], edges: [], viewport: { x: 0, y: 0, zoom: 1 } };

const translation = (over: Partial<Mql5Translation> = {}): Mql5Translation => ({
  kind: "expert",
  pieces: [],
  summary: { exact: 0, different: 0, unsupported: 0, ignored: 0, headline: "Read.", entry: null, exit: null, timeframe: null },
  graph,
  decidedInputs: [],
  usesPoints: false,
  rebuilt: [],
  ...over,
});

const fileOf = (name: string, bytes: Uint8Array, size = bytes.length): SourceFile => ({
  name,
  size,
  arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer,
});

function setUp(answer: (source: string, point: number | null) => Promise<Mql5Translation> = async () => translation()) {
  const translate = vi.fn(answer);
  const build = vi.fn(async (_name: string, _graph: GraphDocument) => {});
  const close = vi.fn();
  const reader = createReaderStore({ translate, build, close });
  return { reader, translate, build, close, state: () => reader.getState() };
}

afterEach(() => vi.useRealTimers());

describe("opening a file", () => {
  it.each([
    ["robot.mq5", 4_000_001, TOO_LARGE],
    ["robot.EX5", 100, COMPILED],
  ])("refuses %s of %i bytes and changes nothing else", async (name, size, error) => {
    const { reader, translate, state } = setUp();
    state().setSource("int a;");
    await state().openFile(fileOf(name, new Uint8Array([0x41]), size));
    expect(state()).toMatchObject({ error, source: "int a;", fileName: null, result: null });
    expect(translate).not.toHaveBeenCalled();
    expect(reader.getState().busy).toBe(false);
  });

  it("decodes the file, remembers its name and translates it at once", async () => {
    const { translate, state } = setUp();
    state().setPointText("0,01");
    await state().openFile(fileOf("robot.mq5", new Uint8Array([0xff, 0xfe, 0x41, 0x00, 0xe9, 0x00])));
    expect(translate).toHaveBeenCalledWith("Aé", 0.01);
    expect(state()).toMatchObject({ source: "Aé", fileName: "robot.mq5", busy: false, error: null });
    expect(state().result).not.toBeNull();
  });

  it("shows a failed read and stays in the paste view", async () => {
    const { translate, state } = setUp();
    const file = { ...fileOf("robot.mq5", new Uint8Array()), arrayBuffer: () => Promise.reject(new Error("The file could not be read.")) };
    await state().openFile(file);
    expect(state().error).toBe("The file could not be read.");
    expect(translate).not.toHaveBeenCalled();
  });
});

describe("translating", () => {
  it("is busy while the core reads, then keeps the answer", async () => {
    let answer!: (t: Mql5Translation) => void;
    const { translate, state } = setUp(() => new Promise((resolve) => (answer = resolve)));
    state().setSource("void OnTick() {}");
    const done = state().translate();
    expect(state().busy).toBe(true);
    void state().translate();
    expect(translate).toHaveBeenCalledTimes(1);
    answer(translation());
    await done;
    expect(state()).toMatchObject({ busy: false, error: null });
    expect(translate).toHaveBeenCalledWith("void OnTick() {}", null);
  });

  it.each([
    ["a text, unchanged", "There is no code to read.", "There is no code to read."],
    ["an error, its message", new Error("mql5_translate is not available yet."), "mql5_translate is not available yet."],
    ["anything else", 42, COULD_NOT_READ],
  ])("shows a failure as %s and drops the result", async (_, reason, error) => {
    let fail = false;
    const { state } = setUp(async () => {
      if (fail) throw reason;
      return translation();
    });
    await state().translate();
    state().setTooltip({ pieces: [0], left: 1, top: 2 });
    fail = true;
    await state().translate();
    expect(state()).toMatchObject({ error, result: null, busy: false, tooltip: null });
  });

  it("sends the point only when the field names one", async () => {
    const { translate, state } = setUp();
    for (const text of ["0,01", "1001", "abc", ""]) {
      state().setPointText(text);
      await state().translate();
    }
    expect(translate.mock.calls.map((c) => c[1])).toEqual([0.01, null, null, null]);
  });
});

describe("the dialog's state", () => {
  it("forgets the file name when the text is emptied, and Edit code keeps the text", async () => {
    const { state } = setUp();
    await state().openFile(fileOf("robot.mq5", new TextEncoder().encode("int a;")));
    state().setTooltip({ pieces: [0], left: 0, top: 0 });
    state().editCode();
    expect(state()).toMatchObject({ result: null, tooltip: null, source: "int a;", fileName: "robot.mq5" });
    state().setSource("");
    expect(state().fileName).toBeNull();
  });

  it("hides ignored findings at first and toggles a verdict at a time", () => {
    const { state } = setUp();
    expect([...state().hidden]).toEqual(["ignored"]);
    state().toggleVerdict("different");
    state().toggleVerdict("ignored");
    expect([...state().hidden]).toEqual(["different"]);
    expect(initialReader.hidden.has("ignored")).toBe(true);
  });

  it("clears the active piece 1600 ms after the last click", () => {
    vi.useFakeTimers();
    const { state } = setUp();
    state().activate(2);
    vi.advanceTimersByTime(ACTIVE_PIECE_MS - 100);
    state().activate(3);
    vi.advanceTimersByTime(ACTIVE_PIECE_MS - 100);
    expect(state().active).toBe(3);
    vi.advanceTimersByTime(100);
    expect(state().active).toBeNull();
  });
});

describe("building", () => {
  it.each([
    [null, "Expert Advisor from MQL5"],
    ["my:robot 2.mq5", "my robot 2 from MQL5"],
  ])("builds the graph of %j as %j and closes once it is made", async (fileName, name) => {
    const { build, close, state } = setUp();
    if (fileName) await state().openFile(fileOf(fileName, new TextEncoder().encode("void OnTick() {}")));
    else state().setSource("void OnTick() {}");
    await state().translate();
    await state().build();
    expect(build).toHaveBeenCalledWith(name, graph);
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("shows a failed build and stays open", async () => {
    const { build, close, state } = setUp();
    build.mockRejectedValueOnce("an item with that name already exists in this folder");
    await state().translate();
    await state().build();
    expect(state()).toMatchObject({ error: "an item with that name already exists in this folder", busy: false });
    expect(close).not.toHaveBeenCalled();
  });

  it("builds nothing without a graph", async () => {
    const { build, state } = setUp(async () => translation({ kind: "indicator", graph: null }));
    await state().translate();
    await state().build();
    expect(build).not.toHaveBeenCalled();
  });
});
