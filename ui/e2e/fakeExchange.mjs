// The loopback fake of the exchange (build/bin/velmar-fake-exchange; VELMAR_FAKE_EXCHANGE names
// the executable) for end-to-end tests, and the page-host arguments that point the core at it.
//   const exchange = await startFakeExchange();
//   const host = await startPageHost({ args: exchange.serviceArgs });
//   await exchange.configure({ every: { delayMs: 2000 } });   // the switches of tests/fakes/exchange
//   await exchange.requests();                                 // every path asked, in arrival order
import { fileURLToPath } from "node:url";
import { startFakeService } from "./fakeService.mjs";

const DEFAULT_FAKE = fileURLToPath(new URL("../../build/bin/velmar-fake-exchange", import.meta.url));

export async function startFakeExchange() {
  const fake = await startFakeService(process.env.VELMAR_FAKE_EXCHANGE ?? DEFAULT_FAKE);
  return { ...fake, serviceArgs: ["--service", `binance-api=${fake.url}`, "--service", `binance-archive=${fake.url}`] };
}
