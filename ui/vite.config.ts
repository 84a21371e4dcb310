import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";

// The built style sheet moves from the head to the end of the body, so the first frame (the host
// document's own start-up mark, styled inline) does not wait for it; the page script still runs
// only after it has loaded.
function styleSheetAtBodyEnd(): Plugin {
  const link = /[ \t]*<link rel="stylesheet"[^>]*>\n?/g;
  return {
    name: "velmar-style-sheet-at-body-end",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler: (html) => {
        const sheets = html.match(link) ?? [];
        return html.replace(link, "").replace("</body>", `${sheets.map((s) => `  ${s.trim()}\n`).join("")}  </body>`);
      },
    },
  };
}

// The page is served under a strict content security policy: no inline scripts, no data: URLs,
// and the host embeds exactly what lands in dist/ (index.html, one script, one style sheet, two images).
export default defineConfig({
  plugins: [react(), styleSheetAtBodyEnd()],
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: (asset) =>
          asset.names.some((n) => n.endsWith(".css")) ? "assets/index-[hash][extname]" : "assets/[name]-[hash][extname]",
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
  },
});
