// A loopback host for the built page (dist/) with an in-memory core: the same IPC routes, token and
// content security policy (with a fresh nonce per page) as the real host.
import { randomBytes } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { createFakeCore } from "./fakeCore.mjs";

const DIST = fileURLToPath(new URL("../dist/", import.meta.url));
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

function policy(styleNonce) {
  return [
    "default-src 'self' customprotocol: asset:;",
    "connect-src 'self' ipc: http://ipc.localhost;",
    `style-src 'self' 'unsafe-inline' 'nonce-${styleNonce}';`,
    "script-src 'self';",
  ].join(" ");
}

function readBody(req) {
  return new Promise((resolve) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => resolve(body));
  });
}

export async function startFakeHost() {
  if (!existsSync(join(DIST, "index.html"))) throw new Error("Build the page first: npm run build");
  const token = randomBytes(16).toString("hex");
  const core = createFakeCore();
  const streams = new Set();

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname === "/ipc/events") {
      if (url.searchParams.get("token") !== token) return res.writeHead(403).end();
      res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store" });
      res.write(": open\n\n");
      streams.add(res);
      req.on("close", () => streams.delete(res));
      return;
    }
    if (url.pathname.startsWith("/ipc/")) {
      if (req.method !== "POST" || req.headers["x-velmar-token"] !== token) return res.writeHead(403).end();
      const name = decodeURIComponent(url.pathname.slice(5));
      const text = await readBody(req);
      try {
        const value = core.call(name, text ? JSON.parse(text) : {});
        res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(value ?? null));
      } catch (reason) {
        res.writeHead(400, { "Content-Type": "application/json" }).end(JSON.stringify(String(reason)));
      }
      return;
    }
    const path = normalize(url.pathname === "/" ? "/index.html" : url.pathname);
    const file = join(DIST, path);
    const asset = file.startsWith(DIST) && existsSync(file) ? file : join(DIST, "index.html");
    const type = TYPES[extname(asset)] ?? "application/octet-stream";
    if (type !== "text/html") return res.writeHead(200, { "Content-Type": type }).end(readFileSync(asset));
    const nonce = randomBytes(16).toString("base64");
    const html = readFileSync(asset, "utf8").replaceAll("__VELMAR_STYLE_NONCE__", nonce);
    res.writeHead(200, { "Content-Type": "text/html", "Content-Security-Policy": policy(nonce) }).end(html);
  });

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/?token=${token}`,
    close: () =>
      new Promise((resolve) => {
        for (const s of streams) s.end();
        server.close(resolve);
      }),
  };
}
