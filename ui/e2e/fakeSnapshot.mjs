// The loopback fake of the World data snapshot service (build/bin/velmar-fake-snapshot;
// VELMAR_FAKE_SNAPSHOT names the executable) for end-to-end tests, and the page-host arguments that
// point the core at it and at its test collector key.
//   const snapshot = await startFakeSnapshot();
//   const host = await startPageHost({ args: snapshot.serviceArgs });
//   await snapshot.configure({ status: 500 });   // the switches of tests/fakes/snapshot
//   await snapshot.requests();                    // every GET of the snapshot: [{ path, ifNoneMatch }]
import { fileURLToPath } from "node:url";
import { startFakeService } from "./fakeService.mjs";

const DEFAULT_FAKE = fileURLToPath(new URL("../../build/bin/velmar-fake-snapshot", import.meta.url));

export async function startFakeSnapshot() {
  // It prints its address, then the hex of its test collector key.
  const fake = await startFakeService(process.env.VELMAR_FAKE_SNAPSHOT ?? DEFAULT_FAKE, 2);
  const key = fake.lines[1];
  return { ...fake, key, serviceArgs: ["--service", `world-data=${fake.url}`, "--world-data-key", key] };
}
