import { useLayoutEffect, type RefObject } from "react";

const MARGIN = 8;
const GAP = 4;

/**
 * Keeps an open popup (position: fixed) beside its anchor and inside the window: below the anchor
 * when it fits or has the larger room, else above, shifted left to stay on screen, and scrolling
 * inside its own box when the room is short. Fixed placement lets it leave scrolling panels; a popup
 * that carries the `popover` attribute is also put in the top layer, over every panel of the page.
 */
export function useAnchoredPopup(anchor: RefObject<HTMLElement | null>, popup: RefObject<HTMLElement | null>, open: boolean): void {
  useLayoutEffect(() => {
    const el = popup.current;
    if (!open || !el) return;
    if (el.hasAttribute("popover") && typeof el.showPopover === "function" && !el.matches(":popover-open")) el.showPopover();
    const place = () => {
      const a = anchor.current?.getBoundingClientRect();
      if (!a) return;
      const vw = document.documentElement.clientWidth;
      const vh = document.documentElement.clientHeight;
      el.style.maxWidth = `${vw - 2 * MARGIN}px`;
      const below = vh - a.bottom - GAP - MARGIN;
      const above = a.top - GAP - MARGIN;
      const down = below >= el.scrollHeight || below >= above;
      el.style.maxHeight = `${Math.max(60, Math.floor(down ? below : above))}px`;
      el.style.left = `${Math.max(MARGIN, Math.min(a.left, vw - MARGIN - el.offsetWidth))}px`;
      el.style.top = down ? `${a.bottom + GAP}px` : "";
      el.style.bottom = down ? "" : `${vh - a.top + GAP}px`;
    };
    place();
    const observer = new ResizeObserver(place);
    observer.observe(el);
    window.addEventListener("resize", place);
    document.addEventListener("scroll", place, true);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", place);
      document.removeEventListener("scroll", place, true);
    };
  }, [anchor, popup, open]);
}
