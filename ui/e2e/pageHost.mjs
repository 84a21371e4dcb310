// The real core behind the page: build/bin/velmar-page-host on a fresh temporary data folder. Its
// first line of output is the page's address; closing its standard input stops it.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const DEFAULT_HOST = fileURLToPath(new URL("../../build/bin/velmar-page-host", import.meta.url));

// `args` are further options (such as fakeExchange.mjs's serviceArgs); a given `dataDir` is kept at close.
export async function startPageHost({ args = [], dataDir: givenDir } = {}) {
  const dataDir = givenDir ?? mkdtempSync(join(tmpdir(), "velmar-page-"));
  const child = spawn(process.env.VELMAR_PAGE_HOST ?? DEFAULT_HOST, ["--data-dir", dataDir, ...args], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    child.once("error", reject);
    exited.then(({ code }) => reject(new Error(`velmar-page-host ended with ${code} before printing its address`)));
    createInterface({ input: child.stdout }).once("line", resolve);
  });
  return {
    url,
    dataDir,
    child,
    async close() {
      child.stdin.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
      await exited;
      clearTimeout(timer);
      if (!givenDir) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** POST /ipc/{name} to the core at a page address: the answer, or a rejection thrown as an Error with its text. */
export async function callCore(url, name, args) {
  const { origin, searchParams } = new URL(url);
  const response = await fetch(`${origin}/ipc/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Velmar-Token": searchParams.get("token") },
    body: JSON.stringify(args),
  });
  const value = await response.json();
  if (response.status !== 200) throw new Error(value);
  return value;
}
