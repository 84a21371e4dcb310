// The dataset commands through the real core (velmar-page-host) against the loopback fake of the
// exchange: a download stored and read back, and a host killed in the middle of a download.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startFakeExchange } from "./fakeExchange.mjs";
import { callCore, startPageHost } from "./pageHost.mjs";

const call = (host, name, args) => callCore(host.url, name, args);

const download = (symbol, interval, from, to) => ({ request: { symbol, interval, from, to } });

let exchange;
before(async () => {
  exchange = await startFakeExchange();
});
after(async () => {
  await exchange.close();
});

test("a download through the core is stored, listed and read back", async () => {
  const host = await startPageHost({ args: exchange.serviceArgs });
  try {
    const manifest = await call(host, "dataset_download_binance", download("BTCUSDT", "1h", "2024-01-01", "2024-03-31"));
    assert.equal(manifest.fileName, "BTCUSDT-1h-2024-01-01_2024-03-31.csv");
    assert.deepEqual(manifest.spec, {
      baseCurrency: "BTC",
      intervalSeconds: 3600,
      quoteCurrency: "USDT",
      source: "Binance public data (127.0.0.1), spot klines, SHA-256 verified",
      symbol: "BTCUSDT",
      timestampFormat: "unix_millis",
      venue: "Binance",
    });
    assert.equal(manifest.rows, 91 * 24);
    assert.equal(manifest.firstTimestamp, Date.UTC(2024, 0, 1));
    assert.equal(manifest.lastTimestamp, Date.UTC(2024, 3, 1) - 3_600_000);
    assert.deepEqual(await call(host, "dataset_list", {}), [manifest]);
    const closes = await call(host, "dataset_closes", { datasetId: manifest.id });
    assert.deepEqual(Object.keys(closes), ["closes", "datasetId", "timestamps"]);
    assert.equal(closes.closes.length, 91 * 24);
    assert.equal(closes.timestamps[1], Date.UTC(2024, 0, 1, 1));
    await assert.rejects(call(host, "dataset_download_binance", download("BTCUSDT", "1h", "2024-03-02", "2024-03-01")), {
      message: "From must be on or before To.",
    });
  } finally {
    await host.close();
  }
});

test("a host killed during a six-worker download leaves the store as it was", async () => {
  const dataDir = mkdtempSync(join(tmpdir(), "velmar-datasets-"));
  try {
    let host = await startPageHost({ args: exchange.serviceArgs, dataDir });
    const earlier = await call(host, "dataset_download_binance", download("ETHUSDT", "1d", "2024-01-01", "2024-01-31"));

    await exchange.configure({ every: { delayMs: 3000 } });
    const cut = call(host, "dataset_download_binance", download("BTCUSDT", "1h", "2023-01-01", "2023-12-31")).then(
      () => "answered",
      () => "cut off",
    );
    const inFlight = async () =>
      (await exchange.requests()).filter((p) => p.includes("BTCUSDT-1h-2023-") && p.endsWith(".zip")).length;
    for (let i = 0; i < 100 && (await inFlight()) < 6; i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal(await inFlight(), 6, "six archives are being fetched at once");
    const exited = new Promise((resolve) => host.child.once("exit", (code, signal) => resolve(signal)));
    host.child.kill("SIGKILL");
    assert.equal(await exited, "SIGKILL");
    assert.equal(await cut, "cut off");
    host.child.stdin.destroy();

    assert.deepEqual(readdirSync(join(dataDir, "datasets")), [earlier.id], "nothing of the cut download is on disk");
    // A store cut off while it writes leaves only its temporary folder, which the listing passes over.
    mkdirSync(join(dataDir, "datasets", ".import-cut"));
    writeFileSync(join(dataDir, "datasets", ".import-cut", "original.csv"), "timestamp,open,hi");

    await exchange.configure({});
    host = await startPageHost({ args: exchange.serviceArgs, dataDir });
    try {
      assert.deepEqual(await call(host, "dataset_list", {}), [earlier]);
      assert.equal((await call(host, "dataset_closes", { datasetId: earlier.id })).closes.length, 31);
    } finally {
      await host.close();
    }
  } finally {
    await exchange.configure({});
    rmSync(dataDir, { recursive: true, force: true });
  }
});
