// The window role with AI control on, under Xvfb: the official MCP TypeScript client drives
// `<executable> --mcp` against the real window, whose page carries the tools out. The switch is
// stored in the web view's storage before the window starts, as the owner's earlier choice; the
// dataset and the cutoff are stored through velmar-page-host on the same application data folder.
// Usage: xvfb-run -a node window_tools.test.mjs <executable> <velmar-page-host> <velmar-webview-storage>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { csv, spec } from './dailyCandles.mjs';
import { callCore, startPageHost } from '../../../ui/e2e/pageHost.mjs';

const [executable, pageHost, webviewStorage] = process.argv.slice(2);
const RESULTS = fileURLToPath(new URL('../../../ui/test-results/', import.meta.url));

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, check, seconds = 60) {
  for (let i = 0; i < seconds * 10; i++, await pause(100)) if (check()) return;
  assert.fail(`${what} within ${seconds} s`);
}

/** The window on the temporary XDG folders, in a process group of its own with its web view's
 *  processes; `stop` ends them all, as logging out would, and waits until the last one is gone. */
function startWindow(env) {
  const child = spawn(executable, [], { env, detached: true, stdio: ['ignore', 'ignore', 'inherit'] });
  const group = () => {
    try {
      process.kill(-child.pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  return {
    async stop() {
      if (group()) process.kill(-child.pid, 'SIGTERM');
      await until('the window and its web view end', () => !group(), 10).catch(() => process.kill(-child.pid, 'SIGKILL'));
    },
  };
}

async function tool(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, false, `${name}: ${result.content[0].text}`);
  return JSON.parse(result.content[0].text);
}

test('an MCP client edits and runs a strategy in the window', async (t) => {
  assert.ok(executable && pageHost && webviewStorage, 'pass the executable, velmar-page-host and velmar-webview-storage');
  const root = mkdtempSync(join(tmpdir(), 'velmar-mcp-window-'));
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(root, 'data'),
    XDG_RUNTIME_DIR: join(root, 'runtime'),
    XDG_DOWNLOAD_DIR: join(root, 'downloads'),
    NO_AT_BRIDGE: '1',
  };
  const appData = join(env.XDG_DATA_HOME, 'com.velmar.ide');
  for (const dir of [appData, env.XDG_RUNTIME_DIR, env.XDG_DOWNLOAD_DIR]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  mkdirSync(RESULTS, { recursive: true });
  const client = new Client({ name: 'velmar-sdk-test', version: '1.0.0' });
  let window = null;
  t.after(async () => {
    await client.close();
    await window?.stop();
    rmSync(root, { recursive: true, force: true });
  });

  process.env.VELMAR_PAGE_HOST = pageHost;
  const host = await startPageHost({ dataDir: appData });
  const dataset = await callCore(host.url, 'dataset_import', { csv, fileName: 'daily.csv', spec });
  await callCore(host.url, 'ai_cutoff_set', { cutoff: '2024-06-01', required: true });
  await host.close();

  // A first start writes the page's storage; the owner's switch is then stored in it.
  window = startWindow(env);
  const storageDir = join(appData, 'webview', 'localstorage');
  const stored = () => (existsSync(storageDir) ? readdirSync(storageDir).filter((f) => f.endsWith('.localstorage')) : []);
  await until('the web view stores the page\'s storage', () => stored().length === 1);
  await pause(1500);
  await window.stop();
  execFileSync(webviewStorage, [join(storageDir, stored()[0]), 'velmar.ai.v1', '{"formatVersion":1,"enabled":true}']);

  window = startWindow(env);
  const endpoint = join(appData, 'mcp', 'endpoint.json');
  await until('the window turns AI control on at start', () => existsSync(endpoint)).catch((failure) => {
    execFileSync('import', ['-window', 'root', join(RESULTS, 'ai-window-not-on.png')]);
    throw failure;
  });
  await client.connect(new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { VELMAR_MCP_DIR: appData },
    stderr: 'pipe',
  }));

  const environment = await tool(client, 'create_environment', { name: 'Window strategy' });
  const add = async (kind, params) => (await tool(client, 'add_node', { environment: environment.id, kind, params })).node;
  const price = await add('official.price_series@1');
  const rising = await add('official.rising@1', { period: 1 });
  const entry = await add('strategy.long_entry@1');
  const connect = (source, target, port) => tool(client, 'connect', { environment: environment.id, source, target, target_port: port });
  await connect(price, rising, 'series');
  await connect(rising, entry, 'signal');
  assert.deepEqual((await tool(client, 'list_datasets')).map((d) => [d.id, d.candles]), [[dataset.id, 11]]);

  const run = await tool(client, 'run_backtest', { environment: 'window STRATEGY', dataset: 'daily.csv' });
  assert.deepEqual(run.dataCutoff, {
    date: '2024-06-01',
    note: 'Only candles that closed before 2024-06-01 00:00 UTC were used. The owner keeps the rest for a blind evaluation.',
  });
  assert.equal(run.candlesInMetrics, 7);
  assert.ok(existsSync(join(appData, 'datasets', 'runs', `${run.runId}.json`)));

  await add('official.sma@1', { period: 3 });
  assert.deepEqual(await tool(client, 'undo', { environment: environment.id }), { undone: true });

  // The page saved the environment as its canvas shows it.
  const file = join(appData, 'workspace', 'environments', `${environment.id}.json`);
  const savedAs = () => {
    if (!existsSync(file)) return null;
    const graph = JSON.parse(readFileSync(file, 'utf8'));
    return [graph.nodes.map((n) => n.kind), graph.edges.length];
  };
  await until('the autosave writes the graph', () =>
    JSON.stringify(savedAs()) === JSON.stringify([['official.price_series@1', 'official.rising@1', 'strategy.long_entry@1'], 2]), 5);

  await pause(800);
  execFileSync('import', ['-window', 'root', join(RESULTS, 'ai-window.png')]);
});
