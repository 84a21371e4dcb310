// The loopback fake of the exchange (build/bin/velmar-fake-exchange; VELMAR_FAKE_EXCHANGE names
// the executable) for end-to-end tests, and the page-host arguments that point the core at it.
//   const exchange = await startFakeExchange();
//   const host = await startPageHost({ args: exchange.serviceArgs });
//   await exchange.configure({ every: { delayMs: 2000 } });   // the switches of tests/fakes/exchange
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const DEFAULT_FAKE = fileURLToPath(new URL("../../build/bin/velmar-fake-exchange", import.meta.url));

export async function startFakeExchange() {
  const child = spawn(process.env.VELMAR_FAKE_EXCHANGE ?? DEFAULT_FAKE, [], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const url = await new Promise((resolve, reject) => {
    child.once("error", reject);
    exited.then((code) => reject(new Error(`velmar-fake-exchange ended with ${code} before printing its address`)));
    createInterface({ input: child.stdout }).once("line", resolve);
  });
  return {
    url,
    serviceArgs: ["--service", `binance-api=${url}`, "--service", `binance-archive=${url}`],
    /** Replaces the switches (ArchiveSwitches as JSON). */
    async configure(switches) {
      const response = await fetch(`${url}/_fake/config`, { method: "POST", body: JSON.stringify(switches) });
      if (response.status !== 204) throw new Error(`the fake refused its switches: ${await response.text()}`);
    },
    /** Every path asked so far, in arrival order. */
    async requests() {
      return (await fetch(`${url}/_fake/requests`)).json();
    },
    async close() {
      child.stdin.end();
      await exited;
    },
  };
}
