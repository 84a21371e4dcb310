// The page's tool executor end to end: the official MCP TypeScript client drives `<executable>
// --mcp` against velmar-page-host whose page runs in chromium with AI control on. The AI builds an
// RSI strategy in a new environment, downloads candles from the exchange fake and runs a backtest
// under the owner's cutoff; the owner sees every node on the canvas and undoes the AI's last one.
// Usage: VELMAR_PAGE_HOST=… VELMAR_FAKE_EXCHANGE=… node page_tools.test.mjs <path of the executable>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { startFakeExchange } from '../../../ui/e2e/fakeExchange.mjs';
import { RESULTS, openApp } from '../../../ui/e2e/page.mjs';
import { startPageHost } from '../../../ui/e2e/pageHost.mjs';

const executable = process.argv[2];

/** The tool's JSON answer; a tool error fails the test with its text. */
async function tool(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, false, `${name}: ${result.content[0].text}`);
  return JSON.parse(result.content[0].text);
}

/** Waits until the canvas's heading counts these nodes and connections. */
const canvasShows = (page, nodes, connections) =>
  page.locator('.canvas-counts', { hasText: `${nodes} nodes · ${connections} connections` }).waitFor();

test('an MCP client builds and runs a strategy that the owner sees and undoes on the canvas', async (t) => {
  assert.ok(executable, 'pass the executable as the first argument');
  const exchange = await startFakeExchange();
  const host = await startPageHost({ args: exchange.serviceArgs });
  process.env.VELMAR_PAGE_URL = host.url;
  const app = await openApp().finally(() => delete process.env.VELMAR_PAGE_URL);
  const client = new Client({ name: 'velmar-sdk-test', version: '1.0.0' });
  t.after(async () => {
    await client.close();
    await app.close();
    await host.close();
    await exchange.close();
  });
  const { page } = app;

  // The owner sets a cutoff and allows AI control in the Connect AI dialog.
  await page.locator('[data-menu="Tools"]').click();
  await page.getByRole('menuitem', { name: /Connect AI/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Connect AI' });
  await dialog.getByLabel('AI data cutoff').fill('2024-03-01');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.getByText('AI tools see candles closed before 2024-03-01 00:00 UTC.').waitFor();
  await dialog.getByRole('checkbox', { name: 'Allow AI control of VELMAR' }).click();
  await page.getByRole('button', { name: 'AI control on', exact: true }).waitFor();
  await page.keyboard.press('Escape');

  await client.connect(new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { VELMAR_MCP_DIR: host.dataDir },
    stderr: 'pipe',
  }));
  const kinds = (await tool(client, 'list_node_types')).map((entry) => entry.kind);
  assert.ok(kinds.includes('official.rsi@1') && kinds.includes('strategy.long_entry@1'));
  assert.ok(!kinds.includes('market.symbol_reference@1'));

  const environment = await tool(client, 'create_environment', { name: 'AI momentum' });
  assert.deepEqual(await tool(client, 'list_environments'), [environment]);
  await page.locator('.document-tab.is-active', { hasText: 'AI momentum' }).waitFor();

  // Nodes without places go right of the ones before; the parameters are checked and completed.
  const add = async (kind, params, at = {}) => (await tool(client, 'add_node', { environment: 'ai MOMENTUM', kind, params, ...at })).node;
  const price = await add('official.price_series@1');
  const rsi = await add('official.rsi@1', { period: 14 });
  const low = await add('official.compare_level@1', { operator: 'lt', level: 40 });
  const entry = await add('strategy.long_entry@1');
  const high = await add('official.compare_level@1', { operator: 'gt', level: 60 }, { x: 640, y: 320 });
  const exit = await add('strategy.long_exit@1', {}, { y: 320 });
  await canvasShows(page, 6, 0);
  const refused = await client.callTool({ name: 'set_params', arguments: { environment: environment.id, node: rsi, params: { period: 14.5 } } });
  assert.equal(refused.isError, true);
  assert.match(refused.content[0].text, /^period must be a number from \S+ to \S+ in steps of 1\.$/);

  const connect = (source, target, port) => tool(client, 'connect', { environment: environment.id, source, target, target_port: port });
  await connect(price, rsi, 'series');
  await connect(rsi, low, 'series');
  await connect(low, entry, 'signal');
  await connect(rsi, high, 'series');
  await connect(high, exit, 'signal');
  await canvasShows(page, 6, 5);
  const graph = await tool(client, 'get_graph', { environment: environment.id });
  assert.deepEqual(graph.nodes.map((n) => [n.kind, n.x, n.y]), [
    ['official.price_series@1', 40, 120], ['official.rsi@1', 340, 120], ['official.compare_level@1', 640, 120],
    ['strategy.long_entry@1', 940, 120], ['official.compare_level@1', 640, 320], ['strategy.long_exit@1', 1240, 320],
  ]);
  assert.equal(graph.connections.length, 5);
  await page.getByRole('button', { name: 'Fit strategy' }).click();
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(RESULTS, 'ai-canvas-after-edits.png') });
  for (let i = 0; i < 3; i++) await page.locator('.react-flow__controls-zoomin').click();
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(RESULTS, 'ai-canvas-after-edits-near.png') });

  const dataset = await tool(client, 'download_binance_data', { symbol: 'BTCUSDT', interval: '1h', from: '2024-01-01', to: '2024-03-31' });
  assert.equal(dataset.fileName, 'BTCUSDT-1h-2024-01-01_2024-03-31.csv');
  assert.equal(dataset.candles, 91 * 24);
  assert.deepEqual((await tool(client, 'list_datasets')).map((d) => d.id), [dataset.id]);

  const run = await tool(client, 'run_backtest', { environment: environment.id, dataset: dataset.fileName, holdout_pct: 20 });
  assert.deepEqual(run.dataset, { id: dataset.id, fileName: dataset.fileName, symbol: 'BTCUSDT', candles: 91 * 24 });
  assert.equal(run.dataCutoff.date, '2024-03-01');
  assert.equal(Math.round(run.heldOut.sharePct), 20);
  // January and February went into the run; the metrics cover the part before the held-out share.
  assert.equal(run.candlesInMetrics + run.heldOut.candles, 60 * 24);
  assert.equal(run.tradesShown, run.trades.length);
  assert.ok(run.tradesShown <= 20);
  assert.equal(run.note, 'Historical simulation on recorded data, not a forecast.');
  // The run is the environment's current one in the owner's Engine panel.
  await page.getByRole('region', { name: 'Engine data' }).waitFor();
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(RESULTS, 'ai-engine-run.png') });

  // The owner's Ctrl+Z and the AI's undo act on one history.
  const extra = await add('official.sma@1', { period: 50 });
  await canvasShows(page, 7, 5);
  await page.getByRole('complementary', { name: 'Node inspector' }).locator('.inspector-title', { hasText: 'Simple Moving Average' }).waitFor();
  await page.locator('.react-flow__pane').click({ position: { x: 20, y: 20 } });
  await page.keyboard.press('Control+z');
  await canvasShows(page, 6, 5);
  const after = await tool(client, 'get_graph', { environment: environment.id });
  assert.ok(!after.nodes.some((n) => n.id === extra), 'the owner undid the AI\'s last node');
  assert.deepEqual(await tool(client, 'undo', { environment: environment.id }), { undone: true });
  await canvasShows(page, 6, 4);

  // The autosave writes what the canvas shows.
  await page.waitForTimeout(800);
  const saved = JSON.parse(readFileSync(join(host.dataDir, 'workspace', 'environments', `${environment.id}.json`), 'utf8'));
  assert.deepEqual([saved.nodes.length, saved.edges.length], [6, 4]);

  // The menu bar and the dialog tell what the AI did last.
  const indicator = page.getByRole('button', { name: 'AI control on, last action: undid a change' });
  await indicator.waitFor();
  assert.equal(await indicator.textContent(), 'AI control on · undid a change');
  await page.screenshot({ path: join(RESULTS, 'ai-indicator-1100x720.png'), clip: { x: 700, y: 0, width: 400, height: 60 } });
  await indicator.click();
  await dialog.locator('.connect-ai-activity').filter({ hasText: /^Last AI action: undid a change · \d{1,2}:\d{2}:\d{2} [AP]M$/ }).waitFor();
  await dialog.locator('.connect-ai-activity').scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(RESULTS, 'ai-dialog-activity.png') });
  await page.keyboard.press('Escape');

  await page.keyboard.press('Control+j');
  await page.setViewportSize({ width: 500, height: 350 });
  await page.getByRole('button', { name: 'Fit strategy' }).click();
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(RESULTS, 'ai-canvas-500x350.png') });
});
