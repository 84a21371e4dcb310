type TransitionDocument = Document & { startViewTransition?: (change: () => void) => { finished: Promise<void> } };

/** Runs a change inside a view transition when the web view has them and motion is welcome; else at once. */
export function withViewTransition(change: () => void): void {
  const doc = document as TransitionDocument;
  const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
  if (!doc.startViewTransition || doc.visibilityState !== "visible" || reduced) {
    change();
    return;
  }
  const root = doc.documentElement;
  root.setAttribute("data-morphing", "true");
  doc
    .startViewTransition(change)
    .finished.finally(() => root.removeAttribute("data-morphing"))
    .catch(() => {});
}
