// Drives `<executable> --mcp` with the official MCP TypeScript client against a window with AI
// control on: velmar-page-host, whose page is this script (it reads the host's event stream and
// answers each mcp://request with mcp_reply, using the commands a page has).
// Usage: node window_client.test.mjs <path of the executable> <path of velmar-page-host>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { csv, spec } from './dailyCandles.mjs';

const [executable, pageHost] = process.argv.slice(2);
// Enters whenever the close rose.
const graph = {
  formatVersion: 1,
  nodes: [
    { id: 'price', kind: 'official.price_series@1', x: 0, y: 0, params: {} },
    { id: 'up', kind: 'official.rising@1', x: 200, y: 0, params: { period: 1 } },
    { id: 'entry', kind: 'strategy.long_entry@1', x: 400, y: 0, params: {} },
  ],
  edges: [
    { id: 'e1', source: 'price', sourcePort: 'value', target: 'up', targetPort: 'series' },
    { id: 'e2', source: 'up', sourcePort: 'value', target: 'entry', targetPort: 'signal' },
  ],
  viewport: { x: 0, y: 0, zoom: 1 },
};

// velmar-page-host on `dataDir`: calls over /ipc, its event stream, and closing it.
async function startHost(dataDir) {
  const child = spawn(pageHost, ['--data-dir', dataDir], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const url = new URL(await new Promise((resolve, reject) => {
    child.once('error', reject);
    createInterface({ input: child.stdout }).once('line', resolve);
  }));
  const token = url.searchParams.get('token');
  // One connection per call, closed after the answer, so that closing the host waits for none.
  const call = (name, args = {}) => new Promise((resolve, reject) => {
    const body = Buffer.from(JSON.stringify(args));
    const request = http.request(`${url.origin}/ipc/${name}`, {
      method: 'POST',
      agent: false,
      headers: { 'Content-Type': 'application/json', 'Content-Length': body.length, 'X-Velmar-Token': token },
    });
    request.once('error', reject);
    request.once('response', async (response) => {
      const chunks = [];
      for await (const chunk of response) chunks.push(chunk);
      resolve({ status: response.statusCode, value: JSON.parse(Buffer.concat(chunks).toString('utf8')) });
    });
    request.end(body);
  });
  return {
    call,
    async value(name, args) {
      const { status, value } = await call(name, args);
      assert.equal(status, 200, `${name}: ${JSON.stringify(value)}`);
      return value;
    },
    // Hands every event to `onEvent`; resolves once the stream is open.
    async listen(onEvent) {
      const response = await fetch(`${url.origin}/ipc/events?token=${token}`);
      const frames = response.body.pipeThrough(new TextDecoderStream()).getReader();
      return new Promise((opened) => {
        (async () => {
          let pending = '';
          for (;;) {
            const { value, done } = await frames.read().catch(() => ({ done: true }));
            if (done) return;
            pending += value;
            for (let end; (end = pending.indexOf('\n\n')) >= 0; pending = pending.slice(end + 2)) {
              const frame = pending.slice(0, end);
              if (frame.startsWith(': connected')) opened();
              if (frame.startsWith('data: ')) onEvent(JSON.parse(frame.slice(6)));
            }
          }
        })();
      });
    },
    close() {
      child.stdin.end();
      return exited;
    },
  };
}

// The page's side of the two tools this test calls.
async function carryOut(host, method, params) {
  if (method === 'list_datasets') {
    const manifests = await host.value('dataset_list');
    return manifests.map((m) => ({ id: m.id, fileName: m.fileName, symbol: m.spec.symbol, candles: m.rows }));
  }
  if (method === 'run_backtest') {
    const settings = { initialCapital: params.initial_capital, feePct: params.fee_pct, slippagePct: params.slippage_pct };
    const report = await host.value('strategy_ai_run',
      { graph, datasetId: params.dataset, settings, ablation: false, strategyId: params.environment });
    return { runId: report.runId, aiCutoff: report.aiCutoff, candlesInMetrics: report.timestamps.length };
  }
  throw new Error(`this page does not carry out ${method}`);
}

test('an MCP client lists datasets and runs a backtest that the window\'s page carries out', async (t) => {
  assert.ok(executable && pageHost, 'pass the executable and velmar-page-host');
  const dataDir = mkdtempSync(join(tmpdir(), 'velmar-mcp-window-'));
  const host = await startHost(dataDir);
  const client = new Client({ name: 'velmar-sdk-test', version: '1.0.0' });
  t.after(async () => {
    await client.close();
    await host.close();
    rmSync(dataDir, { recursive: true, force: true });
  });

  const requests = [];
  await host.listen(async ({ event, payload }) => {
    if (event !== 'mcp://request') return;
    requests.push(payload);
    const reply = await carryOut(host, payload.method, payload.params).then(
      (value) => ({ id: payload.id, ok: true, value }),
      (error) => ({ id: payload.id, ok: false, value: error.message }));
    await host.value('mcp_reply', reply);
  });
  const dataset = await host.value('dataset_import', { csv, fileName: 'daily.csv', spec });
  await host.value('ai_cutoff_set', { cutoff: '2024-06-01', required: true });
  assert.equal((await host.value('mcp_set_enabled', { enabled: true })).enabled, true);

  // A second window on the same data folder finds this one serving.
  const second = await startHost(dataDir);
  assert.deepEqual(await second.call('mcp_set_enabled', { enabled: true }), {
    status: 400,
    value: 'AI control is already on in another VELMAR window. Turn it off there first.',
  });
  await second.close();

  await client.connect(new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { VELMAR_MCP_DIR: dataDir },
    stderr: 'pipe',
  }));
  const listed = await client.callTool({ name: 'list_datasets', arguments: {} });
  assert.equal(listed.isError, false, listed.content[0].text);
  assert.deepEqual(JSON.parse(listed.content[0].text),
    [{ id: dataset.id, fileName: 'daily.csv', symbol: 'BTCUSDT', candles: 11 }]);

  const ran = await client.callTool({
    name: 'run_backtest',
    arguments: { environment: 'env-1', dataset: dataset.id, initial_capital: 10000, fee_pct: 0.1, slippage_pct: 0.05 },
  });
  assert.equal(ran.isError, false, ran.content[0].text);
  const run = JSON.parse(ran.content[0].text);
  // Only the candles closed by the owner's cutoff, 2024-05-25 to 2024-05-31, went into the run.
  assert.equal(run.aiCutoff, '2024-06-01');
  assert.equal(run.candlesInMetrics, 7);
  assert.ok(existsSync(join(dataDir, 'datasets', 'runs', `${run.runId}.json`)));
  assert.deepEqual(requests.map((r) => [r.id, r.method]), [[1, 'list_datasets'], [2, 'run_backtest']]);
});
