// The morph transition of a theme or market-mode change: the terminal's parts glide to their new
// places. While the root carries data-morphing, elements marked data-morph="dir" (quote, tape,
// tabs, status, chart, panel-1 … panel-7) get transition names (morph.css).
import "./morph.css";

type TransitionDocument = Document & { startViewTransition?: (change: () => void) => { finished: Promise<void> } };

/** Runs the change inside a view transition when the web view has them, the page is visible and motion is welcome; else at once. */
export function morph(change: () => void): void {
  const doc = typeof document === "undefined" ? undefined : (document as TransitionDocument);
  const reduced = globalThis.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
  if (!doc?.startViewTransition || doc.visibilityState !== "visible" || reduced) {
    change();
    return;
  }
  const root = doc.documentElement;
  root.setAttribute("data-morphing", "true");
  let transition: { finished: Promise<void> };
  try {
    transition = doc.startViewTransition(change);
  } catch {
    root.removeAttribute("data-morphing");
    change();
    return;
  }
  transition.finished.catch(() => {}).finally(() => root.removeAttribute("data-morphing"));
}
