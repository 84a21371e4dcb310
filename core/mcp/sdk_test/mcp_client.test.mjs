// Drives `<executable> --mcp` with the official MCP TypeScript client while no window serves.
// Usage: node mcp_client.test.mjs <path of the executable>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const executable = process.argv[2];
const notRunning =
  'VELMAR is not running or AI control is off. Open VELMAR and turn on Tools → Connect AI → Allow AI control.';
const toolNames = [
  'list_node_types', 'list_environments', 'create_environment', 'open_environment', 'get_graph',
  'add_node', 'set_params', 'connect', 'disconnect', 'remove_node', 'undo', 'list_datasets',
  'download_binance_data', 'run_backtest', 'run_ablation',
];

test('an MCP client initialises, lists the tools and sees a tool error without a window', async (t) => {
  assert.ok(executable, 'pass the executable as the first argument');
  const folder = mkdtempSync(join(tmpdir(), 'velmar-mcp-sdk-'));
  const transport = new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { VELMAR_MCP_DIR: folder },
    stderr: 'pipe',
  });
  const client = new Client({ name: 'velmar-sdk-test', version: '1.0.0' });
  t.after(async () => {
    await client.close();
    rmSync(folder, { recursive: true, force: true });
  });
  await client.connect(transport);

  assert.deepEqual(client.getServerVersion(), { name: 'velmar', title: 'VELMAR', version: '0.16.2' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  const instructions = client.getInstructions();
  assert.ok(instructions.startsWith('VELMAR is a visual backtesting IDE. Strategies are graphs: '));
  assert.equal(Buffer.byteLength(instructions, 'utf8'), 1128);

  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), toolNames);
  const download = tools.find((tool) => tool.name === 'download_binance_data');
  assert.deepEqual(download.annotations,
    { destructiveHint: false, idempotentHint: true, openWorldHint: true, readOnlyHint: false });
  assert.deepEqual(download.inputSchema.required, ['symbol', 'interval', 'from', 'to']);

  const result = await client.callTool({ name: 'list_datasets', arguments: {} });
  assert.equal(result.isError, true);
  assert.deepEqual(result.content, [{ type: 'text', text: notRunning }]);

  await assert.rejects(client.callTool({ name: 'List_datasets', arguments: {} }),
    (error) => error.code === -32602 && /Unknown tool: List_datasets/.test(error.message));
});
