import { afterEach, describe, expect, it } from "vitest";
import { setTransport } from "../shell/ipc";
import { createFakeCore, type FakeCommand } from "../shell/ipc/fakeTransport";
import { aiCutoffApi, engineCommands, onDatasetDownloaded } from "./engineCommands";

afterEach(() => setTransport(null));

function core(commands: Record<string, FakeCommand>) {
  const fake = createFakeCore(commands);
  setTransport(fake);
  return fake;
}

const request = { symbol: "BTCUSDT", interval: "1h", from: "2024-01-01", to: "2024-01-02" };

describe("downloads", () => {
  it("listeners hear a successful download only, after which the manifest is answered", async () => {
    let fail = true;
    const fake = core({
      dataset_download_binance: () => {
        if (fail) throw "From must be on or before To.";
        return { id: "m1" };
      },
    });
    const heard: unknown[] = [];
    const stop = onDatasetDownloaded((m) => heard.push(m));
    await expect(engineCommands.downloadBinance(request)).rejects.toBe("From must be on or before To.");
    expect(heard).toEqual([]);
    fail = false;
    await expect(engineCommands.downloadBinance(request)).resolves.toEqual({ id: "m1" });
    expect(heard).toEqual([{ id: "m1" }]);
    expect(fake.calls.at(-1)).toEqual({ name: "dataset_download_binance", args: { request } });
    stop();
    await engineCommands.downloadBinance(request);
    expect(heard).toHaveLength(1);
  });
});

it("trade replay sends the trade's bars and exit reason under their own keys", async () => {
  const fake = core({ strategy_trade_replay: () => ({ formatVersion: 1 }) });
  const trade = { entryBar: 5, exitBar: 9, exitReason: "stop_loss" as const, entryPrice: 1, returnPct: 2 };
  await engineCommands.tradeReplay(null, null, "d", trade);
  expect(fake.calls[0]).toEqual({
    name: "strategy_trade_replay",
    args: { graph: null, world: null, datasetId: "d", entryBar: 5, exitBar: 9, exitReason: "stop_loss" },
  });
});

it("the AI cutoff tells subscribers of a successful change only", async () => {
  core({
    ai_cutoff_set: ({ cutoff, required }) => {
      if (cutoff === "bad") throw "Write the cutoff as YYYY-MM-DD.";
      return { cutoff, required };
    },
  });
  const heard: unknown[] = [];
  const stop = aiCutoffApi.subscribe((s) => heard.push(s));
  await expect(aiCutoffApi.set("bad", false)).rejects.toBe("Write the cutoff as YYYY-MM-DD.");
  await expect(aiCutoffApi.set("2024-03-01", true)).resolves.toEqual({ cutoff: "2024-03-01", required: true });
  stop();
  expect(heard).toEqual([{ cutoff: "2024-03-01", required: true }]);
});
