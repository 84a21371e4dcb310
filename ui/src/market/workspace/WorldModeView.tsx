import "./workspace.css";

/** World data mode: its views come with World data; until then the mode says so. */
export function WorldModeView() {
  return (
    <section className="world-mode" aria-label="World data">
      <p className="world-mode-empty">World data is not available in this version. Switch to Pairs for market charts.</p>
    </section>
  );
}
