// A loopback fake of an outside service as a process (tests/fakes/): started, read for the lines it
// prints first (its address, then anything else it announces), switched through /_fake/config and
// asked what it was sent through /_fake/requests; closing its standard input stops it.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export async function startFakeService(executable, announced = 1) {
  const name = executable.split("/").pop();
  const child = spawn(executable, [], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const lines = await new Promise((resolve, reject) => {
    child.once("error", reject);
    exited.then((code) => reject(new Error(`${name} ended with ${code} before printing what it announces`)));
    const read = [];
    createInterface({ input: child.stdout }).on("line", (line) => {
      read.push(line);
      if (read.length === announced) resolve(read);
    });
  });
  const url = lines[0];
  return {
    url,
    lines,
    /** Replaces the switches (the fake's switches as JSON). */
    async configure(switches) {
      const response = await fetch(`${url}/_fake/config`, { method: "POST", body: JSON.stringify(switches) });
      if (response.status !== 204) throw new Error(`the fake refused its switches: ${await response.text()}`);
    },
    /** What the fake was asked so far, in arrival order. */
    async requests() {
      return (await fetch(`${url}/_fake/requests`)).json();
    },
    async close() {
      child.stdin.end();
      await exited;
    },
  };
}
