// The page's import rules, checked by `npm run layers` (CTest's ui_layers). ui/src/README.md says why.

/** The folders of src/, lowest first: each imports only its own files and the folders before it. */
const layers = ["shared", "shell", "api", "explorer", "canvas", "market", "engine", "world", "mql5", "ai", "app"];

const folders = (names) => `^src/(${names.join("|")})/`;

const layerRules = layers.slice(0, -1).map((layer, i) => ({
  name: `${layer}-imports-above`,
  comment: `${layer}/ imports only ${i === 0 ? "itself" : layers.slice(0, i).join(", ") + " and itself"}`,
  severity: "error",
  from: { path: folders([layer]) },
  to: { path: folders(layers.slice(i + 1)) },
}));

module.exports = {
  forbidden: [
    ...layerRules,
    {
      name: "app-imported",
      comment: "app/ is the composition root: only main.tsx mounts it",
      severity: "error",
      from: { pathNot: "^src/(app/|main\\.tsx$)" },
      to: { path: folders(["app"]) },
    },
    {
      name: "testing-imported",
      comment: "testing/ holds test helpers and test pages: only tests import it",
      severity: "error",
      from: { pathNot: "^src/testing/|\\.test\\.ts$" },
      to: { path: folders(["testing"]) },
    },
    {
      name: "folder-not-in-layers",
      comment: "every folder of src/ that is imported has its place in the layers above",
      severity: "error",
      from: {},
      to: { path: "^src/[^/]+/", pathNot: folders([...layers, "testing", "assets"]) },
    },
    {
      name: "no-circular",
      comment: "no module reaches itself through its imports",
      severity: "error",
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    // Type-only imports count: they tie the folders as much as any other.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js"] },
  },
};
