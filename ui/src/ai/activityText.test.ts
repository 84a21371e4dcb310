import { expect, it } from "vitest";
import { activityLabel, clientConfiguration } from "./activityText";

it("the client configuration is the status's command and args, pretty printed with two spaces", () => {
  expect(clientConfiguration({ enabled: false, command: 'C:\\Program Files\\VELMAR\\velmar.exe', args: ["--mcp"] })).toBe(
    [
      "{",
      '  "mcpServers": {',
      '    "velmar": {',
      '      "command": "C:\\\\Program Files\\\\VELMAR\\\\velmar.exe",',
      '      "args": [',
      '        "--mcp"',
      "      ]",
      "    }",
      "  }",
      "}",
    ].join("\n"),
  );
  expect(clientConfiguration(null)).toBe("");
});

it("a tool is shown by its label; a name outside the table as it is", () => {
  expect(activityLabel("download_binance_data")).toBe("downloaded Binance data");
  expect(activityLabel("toString")).toBe("toString");
});
