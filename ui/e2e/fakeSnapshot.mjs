// The loopback fake of the World data snapshot service (build/bin/velmar-fake-snapshot;
// VELMAR_FAKE_SNAPSHOT names the executable) for end-to-end tests, and the page-host arguments that
// point the core at it and at its test collector key.
//   const snapshot = await startFakeSnapshot();
//   const host = await startPageHost({ args: snapshot.serviceArgs });
//   await snapshot.configure({ status: 500 });   // the switches of tests/fakes/snapshot
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const DEFAULT_FAKE = fileURLToPath(new URL("../../build/bin/velmar-fake-snapshot", import.meta.url));

export async function startFakeSnapshot() {
  const child = spawn(process.env.VELMAR_FAKE_SNAPSHOT ?? DEFAULT_FAKE, [], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const [url, key] = await new Promise((resolve, reject) => {
    child.once("error", reject);
    exited.then((code) => reject(new Error(`velmar-fake-snapshot ended with ${code} before printing its address and key`)));
    const lines = [];
    createInterface({ input: child.stdout }).on("line", (line) => {
      lines.push(line);
      if (lines.length === 2) resolve(lines);
    });
  });
  return {
    url,
    key,
    serviceArgs: ["--service", `world-data=${url}`, "--world-data-key", key],
    /** Replaces the switches (SnapshotSwitches as JSON). */
    async configure(switches) {
      const response = await fetch(`${url}/_fake/config`, { method: "POST", body: JSON.stringify(switches) });
      if (response.status !== 204) throw new Error(`the fake refused its switches: ${await response.text()}`);
    },
    /** Every GET of the snapshot so far: [{ path, ifNoneMatch }]. */
    async requests() {
      return (await fetch(`${url}/_fake/requests`)).json();
    },
    async close() {
      child.stdin.end();
      await exited;
    },
  };
}
