// The explorer and environment commands through velmar-page-host, driven over HTTP: the tree and a
// graph round trip, concurrent saves of one environment, and a host killed during a burst of
// saves that opens everything again when restarted on the same data folder.
//   VELMAR_PAGE_HOST=build/bin/velmar-page-host node --test tests/explorer_e2e.mjs
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import http from "node:http";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, test } from "node:test";

const HOST = process.env.VELMAR_PAGE_HOST ?? "build/bin/velmar-page-host";
const folders = [];
after(() => folders.forEach((dir) => rmSync(dir, { recursive: true, force: true })));

function dataFolder() {
  const dir = mkdtempSync(join(tmpdir(), "velmar-explorer-e2e-"));
  folders.push(dir);
  return dir;
}

// Starts the host on `dataDir`; call(name, args) answers {status, body} with the body as text.
async function startHost(dataDir) {
  const child = spawn(HOST, ["--data-dir", dataDir], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    child.once("error", reject);
    exited.then(({ code }) => reject(new Error(`velmar-page-host ended with ${code} before printing its address`)));
    createInterface({ input: child.stdout }).once("line", resolve);
  });
  const { origin, searchParams } = new URL(url);
  const token = searchParams.get("token");
  return {
    // One connection per call, closed after the answer, with the request sent in one piece.
    call(name, args = {}) {
      const body = Buffer.from(typeof args === "string" ? args : JSON.stringify(args));
      return new Promise((resolve, reject) => {
        const request = http.request(`${origin}/ipc/${name}`, {
          method: "POST",
          agent: false,
          headers: { "Content-Type": "application/json", "Content-Length": body.length, "X-Velmar-Token": token },
        });
        request.once("error", reject);
        request.once("response", (response) => {
          const chunks = [];
          response.on("data", (chunk) => chunks.push(chunk));
          response.once("end", () => resolve({ status: response.statusCode, body: Buffer.concat(chunks).toString("utf8") }));
          response.once("error", reject);
        });
        request.end(body);
      });
    },
    // The answer's value; a rejection fails the test with its text.
    async value(name, args) {
      const { status, body } = await this.call(name, args);
      assert.equal(status, 200, `${name}: ${body}`);
      return JSON.parse(body);
    },
    async close() {
      child.stdin.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
      await exited;
      clearTimeout(timer);
    },
    async kill() {
      child.kill("SIGKILL");
      return exited;
    },
  };
}

// A graph document in the form the core writes it, with `size` nodes chained by edges.
function graphText(tag, size) {
  const nodes = Array.from({ length: size }, (_, k) => ({
    id: `${tag}-n${k}`,
    kind: k === 0 ? "official.price_series@1" : "official.ema@1",
    x: k * 120.5,
    y: -k * 1.0,
    params: k === 0 ? {} : { __appearance: { tag: `${tag} ${k}` }, period: 3 + k },
  }));
  const edges = nodes.slice(1).map((node, k) => ({
    id: `${tag}-e${k}`,
    source: nodes[k].id,
    sourcePort: "value",
    target: node.id,
    targetPort: "series",
  }));
  const floats = (text) => text.replace(/"(x|y|zoom)":(-?\d+)(?=[,}])/g, '"$1":$2.0');
  return floats(JSON.stringify({ formatVersion: 1, nodes, edges, viewport: { x: 0, y: -40.25, zoom: 0.5 } }));
}

const EMPTY = '{"formatVersion":1,"nodes":[],"edges":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}}';
const saveArgs = (id, graph) => `{"id":"${id}","graph":${graph}}`;

test("a folder and an environment are created, listed, and keep their graph byte for byte", async () => {
  const dataDir = dataFolder();
  const host = await startHost(dataDir);
  try {
    assert.deepEqual(await host.call("explorer_list"), { status: 200, body: "[]" });
    const folder = await host.value("explorer_create", { parent: null, kind: "folder", name: " Strategies " });
    const env = await host.value("explorer_create", { parent: folder.id, kind: "environment", name: "Crossing" });
    assert.match(env.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.deepEqual(await host.call("environment_load", { id: env.id }), { status: 200, body: EMPTY });

    const graph = graphText("g", 3);
    assert.deepEqual(await host.call("environment_save", saveArgs(env.id, graph)), { status: 200, body: "null" });
    assert.deepEqual(await host.call("environment_load", { id: env.id }), { status: 200, body: graph });
    const workspace = join(dataDir, "workspace");
    assert.equal(readFileSync(join(workspace, "environments", `${env.id}.json`), "utf8"), graph);

    const tree =
      `[{"id":"${folder.id}","parent":null,"kind":"folder","name":"Strategies"},` +
      `{"id":"${env.id}","parent":"${folder.id}","kind":"environment","name":"Crossing"}]`;
    assert.deepEqual(await host.call("explorer_list"), { status: 200, body: tree });
    assert.equal(readFileSync(join(workspace, "explorer.json"), "utf8"), `{"formatVersion":1,"items":${tree}}`);
    assert.deepEqual(await host.call("explorer_create", { parent: env.id, kind: "folder", name: "x" }), {
      status: 400,
      body: '"the destination is not a folder"',
    });
  } finally {
    await host.close();
  }
});

test("50 concurrent saves of one environment leave one whole document", async () => {
  const dataDir = dataFolder();
  const host = await startHost(dataDir);
  try {
    const env = await host.value("explorer_create", { kind: "environment", name: "Busy" });
    const graphs = Array.from({ length: 50 }, (_, i) => graphText(`s${i}`, 1 + (i % 10) * 7));
    const started = performance.now();
    const answers = await Promise.all(graphs.map((g) => host.call("environment_save", saveArgs(env.id, g))));
    const elapsed = performance.now() - started;
    assert.deepEqual(new Set(answers.map((a) => `${a.status} ${a.body}`)), new Set(["200 null"]));
    const loaded = await host.call("environment_load", { id: env.id });
    assert.equal(loaded.status, 200);
    assert.ok(graphs.includes(loaded.body), `the stored document is one of the saved ones: ${loaded.body.slice(0, 80)}`);
    const folder = join(dataDir, "workspace", "environments");
    assert.equal(readFileSync(join(folder, `${env.id}.json`), "utf8"), loaded.body);
    assert.deepEqual(readdirSync(folder), [`${env.id}.json`]);
    console.log(`50 concurrent saves answered in ${elapsed.toFixed(0)} ms`);
  } finally {
    await host.close();
  }
});

// Saves to every environment and creates folders from `workers` loops until `counts.stopped` is set.
function burst(host, envs, sent, created, workers) {
  const counts = { saves: 0 };
  const loops = Array.from({ length: workers }, async (_, w) => {
    for (let round = 0; !counts.stopped; round++) {
      const id = envs[(w + round) % envs.length];
      const graph = graphText(`w${w}r${round}x${Math.random().toString(36).slice(2, 8)}`, 1 + ((w * 7 + round) % 40));
      sent.get(id).add(graph);
      const answer = await host.call("environment_save", saveArgs(id, graph)).catch(() => null);
      if (answer?.status === 200) counts.saves++;
      if (round % 5 === 0) {
        const name = `w${w}r${round}-${Math.random().toString(36).slice(2, 8)}`;
        const folder = await host.call("explorer_create", { kind: "folder", name }).catch(() => null);
        if (folder?.status === 200) created.push(JSON.parse(folder.body).id);
      }
    }
  });
  counts.done = Promise.all(loops);
  return counts;
}

test("a host killed during bursts of saves leaves a workspace that opens after each restart", async () => {
  const dataDir = dataFolder();
  let host = await startHost(dataDir);
  const envs = [];
  for (let i = 0; i < 5; i++) envs.push((await host.value("explorer_create", { kind: "environment", name: `E${i}` })).id);
  const sent = new Map(envs.map((id) => [id, new Set([EMPTY])]));
  const created = [];
  for (let round = 0; round < 3; round++) {
    const counts = burst(host, envs, sent, created, 16);
    while (counts.saves < 60) await new Promise((resolve) => setTimeout(resolve, 2));
    const killed = await host.kill();
    counts.stopped = true;
    await counts.done;
    assert.equal(killed.signal, "SIGKILL");

    host = await startHost(dataDir);
    const listed = new Set((await host.value("explorer_list")).map((item) => item.id));
    for (const id of [...envs, ...created]) assert.ok(listed.has(id), `item ${id}, answered before the kill, is listed`);
    for (const id of envs) {
      const loaded = await host.call("environment_load", { id });
      assert.equal(loaded.status, 200, loaded.body);
      assert.ok(sent.get(id).has(loaded.body), `environment ${id} holds one whole saved document`);
    }
    console.log(`round ${round}: killed after ${counts.saves} answered saves; ${created.length} folders so far`);
  }
  assert.equal((await host.call("environment_save", saveArgs(envs[0], EMPTY))).body, "null");
  await host.close();
});
