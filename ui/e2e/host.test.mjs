// The page against the real core (velmar-page-host): the policy it is served under, a script from
// another origin refused, and an answer of the core on screen.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { join } from "node:path";
import { afterEach, beforeEach, test } from "node:test";
import { RESULTS, openApp, waitForFrame } from "./page.mjs";

let app;
beforeEach(async () => {
  app = await openApp();
});
afterEach(async () => {
  await app.close();
});

test("the host document comes with the policy, its nonce filled in, and breaks no rule", async () => {
  const response = await fetch(app.url);
  const policy = response.headers.get("content-security-policy");
  const html = await response.text();
  const nonce = /<style nonce="([^"]+)"/.exec(html)?.[1];
  assert.ok(nonce && !nonce.includes("__VELMAR"), "the style nonce placeholder is replaced");
  assert.match(
    policy,
    new RegExp(
      "^default-src 'self' customprotocol: asset:; connect-src 'self' ipc: http://ipc\\.localhost; " +
        `style-src 'self' 'unsafe-inline' 'nonce-${nonce.replace(/[+/]/g, "\\$&")}'; ` +
        "script-src 'self' 'nonce-[A-Za-z0-9+/=]+' 'sha256-[A-Za-z0-9+/=]+';$",
    ),
  );
  const again = await fetch(app.url).then((r) => r.headers.get("content-security-policy"));
  assert.notEqual(again, policy, "each page load gets new nonces");
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
});

test("the explorer shows the core's own answer to explorer_list", async () => {
  const { page } = app;
  // A fresh data folder: the core lists no items; a folder created through the core then shows.
  await page.getByRole("tree").getByText("No environments yet. Create one with the buttons above.").waitFor();
  const { origin, searchParams } = new URL(app.url);
  const created = await fetch(`${origin}/ipc/explorer_create`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Velmar-Token": searchParams.get("token") },
    body: JSON.stringify({ parent: null, kind: "folder", name: "Research" }),
  });
  assert.equal(created.status, 200, await created.clone().text());
  await page.reload();
  await waitForFrame(page);
  await page.getByText("Research", { exact: true }).first().waitFor();
  assert.equal(await page.locator(".explorer-error").count(), 0);
  assert.equal(await page.evaluate(async () => (await fetch("/nowhere")).headers.get("content-type")), "text/html");
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(RESULTS, "real-core.png") });
  assert.deepEqual(app.policyErrors, [], "no content security policy violation");
});

test("a script from another origin is refused", async () => {
  const foreign = createServer((_, res) => {
    res.writeHead(200, { "Content-Type": "text/javascript" }).end("window.foreignScriptRan = true;");
  });
  await new Promise((resolve) => foreign.listen(0, "127.0.0.1", resolve));
  try {
    const src = `http://127.0.0.1:${foreign.address().port}/x.js`;
    const outcome = await app.page.evaluate(
      (url) =>
        new Promise((resolve) => {
          document.addEventListener("securitypolicyviolation", (e) => resolve(`refused by ${e.effectiveDirective}`), {
            once: true,
          });
          const script = document.createElement("script");
          script.src = url;
          script.onload = () => resolve("loaded");
          document.head.append(script);
        }),
      src,
    );
    assert.equal(outcome, "refused by script-src-elem");
    assert.equal(await app.page.evaluate(() => window.foreignScriptRan ?? false), false);
  } finally {
    await new Promise((resolve) => foreign.close(resolve));
  }
});
