import { useEffect, useRef, useState, type RefObject } from "react";
import type { MarketTheme } from "../themes";
import { prefersReducedMotion } from "../widgets/reducedMotion";
import { drawDither, drawGrain, drawRoom, drawStars, drawWaves } from "./canvasPictures";
import { colorVar, cssColor, styleVar } from "./colors";
import { silkCanvasSize, silkColor, silkTick, type SilkClock } from "./silk";
import { createSilkRenderer } from "./silkRenderer";
import { starField, twinkleStars, type Star } from "./starField";
import "./backgrounds.css";

export interface ThemeBackgroundProps {
  theme: MarketTheme;
  /** When the latest ticker arrived; each change sends a scan through the grid room. */
  pulse: number | null;
}

const redrawDelayMs = 160;

/** Calls draw(w, h) when the element first has a size and 160 ms after its size last changed, once per whole-pixel size. */
function useSettledSize(element: RefObject<HTMLElement | null>, draw: (w: number, h: number) => void): void {
  const drawRef = useRef(draw);
  drawRef.current = draw;
  useEffect(() => {
    const el = element.current;
    if (!el) return;
    let drawn = "";
    let timer: ReturnType<typeof setTimeout> | null = null;
    const redraw = () => {
      timer = null;
      const w = Math.round(el.clientWidth);
      const h = Math.round(el.clientHeight);
      if (w === 0 || h === 0 || `${w}x${h}` === drawn) return;
      drawn = `${w}x${h}`;
      drawRef.current(w, h);
    };
    redraw();
    const observer = new ResizeObserver(() => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(redraw, redrawDelayMs);
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      if (timer !== null) clearTimeout(timer);
    };
  }, [element]);
}

function DitherPicture({ layer }: { layer: RefObject<HTMLDivElement | null> }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useSettledSize(layer, (w, h) => canvas.current && layer.current && drawDither(canvas.current, w, h, layer.current));
  return <canvas ref={canvas} className="terminal-background-canvas is-pixelated" />;
}

function LinesPicture({ layer }: { layer: RefObject<HTMLDivElement | null> }) {
  const sheet = useRef<HTMLCanvasElement>(null);
  const glow = useRef<HTMLCanvasElement>(null);
  useSettledSize(layer, (w, h) => {
    const el = layer.current;
    if (!el || !sheet.current || !glow.current) return;
    el.style.setProperty("--lines-width", `${w}px`);
    drawWaves(sheet.current, w, h, cssColor(colorVar(el, "--lines-ink", "#ffffff26")));
    drawWaves(glow.current, w, h, cssColor(colorVar(el, "--lines-glow", "#ffffffb3")));
  });
  return (
    <>
      <canvas ref={sheet} className="terminal-background-canvas" />
      <div className="lines-band">
        <canvas ref={glow} className="lines-band-canvas" />
      </div>
    </>
  );
}

function GridPicture({ layer, pulse }: { layer: RefObject<HTMLDivElement | null>; pulse: number | null }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useSettledSize(layer, (w, h) => canvas.current && layer.current && drawRoom(canvas.current, w, h, layer.current));
  return (
    <>
      <canvas ref={canvas} className="terminal-background-canvas" />
      {pulse !== null && <div key={pulse} className="grid-scan" />}
    </>
  );
}

function GalaxyPicture({ layer }: { layer: RefObject<HTMLDivElement | null> }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [twinkles, setTwinkles] = useState<Star[]>([]);
  useSettledSize(layer, (w, h) => {
    if (!canvas.current) return;
    const stars = starField(w, h);
    drawStars(canvas.current, w, h, stars);
    setTwinkles(twinkleStars(stars));
  });
  return (
    <>
      <canvas ref={canvas} className="terminal-background-canvas" />
      {twinkles.map((star, rank) => (
        <span key={`${rank}:${star.x}:${star.y}`} className="galaxy-twinkle" style={{ left: star.x, top: star.y, animationDelay: `${-1.7 * rank}s` }} />
      ))}
    </>
  );
}

function SilkPicture({ layer }: { layer: RefObject<HTMLDivElement | null> }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const grain = useRef<HTMLCanvasElement>(null);
  const [still, setStill] = useState(false);
  useSettledSize(layer, (w, h) => grain.current && drawGrain(grain.current, w, h));

  useEffect(() => {
    const el = canvas.current;
    const host = layer.current;
    if (!el || !host) return;
    const renderer = createSilkRenderer(el);
    if (!renderer) {
      setStill(true);
      return;
    }
    let clock: SilkClock = { time: 0, last: null };
    let frame: number | null = null;
    let onScreen = true;
    const colors = () => [silkColor(styleVar(host, "--silk-base", "#127066")), silkColor(styleVar(host, "--silk-sheen", "#c8fff4"))] as const;
    const paint = () => renderer.draw(clock.time, ...colors());
    const fit = () => {
      const { width, height } = silkCanvasSize(el.clientWidth, el.clientHeight);
      if (el.width !== width || el.height !== height) {
        el.width = width;
        el.height = height;
      }
    };
    const loop = (now: number) => {
      const next = silkTick(clock, now);
      clock = next.clock;
      if (next.draw) paint();
      frame = requestAnimationFrame(loop);
    };
    const motion = globalThis.matchMedia?.("(prefers-reduced-motion: reduce)");
    const evaluate = () => {
      fit();
      const animate = document.visibilityState === "visible" && document.hasFocus() && onScreen && !prefersReducedMotion();
      if (animate && frame === null) {
        clock = { ...clock, last: null };
        frame = requestAnimationFrame(loop);
      } else if (!animate) {
        if (frame !== null) cancelAnimationFrame(frame);
        frame = null;
        if (onScreen) paint();
      }
    };
    const sizes = new ResizeObserver(evaluate);
    sizes.observe(el);
    const screen = new IntersectionObserver(([entry]) => {
      onScreen = entry.isIntersecting;
      evaluate();
    });
    screen.observe(el);
    window.addEventListener("focus", evaluate);
    window.addEventListener("blur", evaluate);
    document.addEventListener("visibilitychange", evaluate);
    motion?.addEventListener("change", evaluate);
    evaluate();
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      sizes.disconnect();
      screen.disconnect();
      window.removeEventListener("focus", evaluate);
      window.removeEventListener("blur", evaluate);
      document.removeEventListener("visibilitychange", evaluate);
      motion?.removeEventListener("change", evaluate);
      renderer.dispose();
    };
  }, [layer]);

  useEffect(() => {
    layer.current?.classList.toggle("is-still", still);
  }, [layer, still]);

  return (
    <>
      {!still && <canvas ref={canvas} className="terminal-background-canvas is-silk" />}
      <canvas ref={grain} className="silk-grain" />
    </>
  );
}

/** The theme's animated picture behind the terminal; nothing for a theme without one. */
export function ThemeBackground({ theme, pulse }: ThemeBackgroundProps) {
  const layer = useRef<HTMLDivElement>(null);
  const kind = theme.background;
  if (kind === "none") return null;
  return (
    <div ref={layer} key={kind} className={`terminal-background is-${kind}`} aria-hidden="true">
      {kind === "dither" && <DitherPicture layer={layer} />}
      {kind === "lines" && <LinesPicture layer={layer} />}
      {kind === "grid" && <GridPicture layer={layer} pulse={pulse} />}
      {kind === "stars" && <GalaxyPicture layer={layer} />}
      {kind === "silk" && <SilkPicture layer={layer} />}
    </div>
  );
}
