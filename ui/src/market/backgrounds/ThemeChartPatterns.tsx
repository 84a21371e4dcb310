import type { ReactNode } from "react";
import type { MarketTheme } from "../themes";

const tones = [
  ["up", "var(--chart-up)"],
  ["down", "var(--chart-down)"],
  ["flat", "var(--text-muted)"],
] as const;

type Variant = "normal" | "light";
const variants: readonly Variant[] = ["normal", "light"];
const suffix = (v: Variant) => (v === "light" ? "-light" : "");

function satin(id: string, color: string, v: Variant): ReactNode {
  const times = v === "light" ? 0.55 : 0.8;
  return (
    <linearGradient key={id} id={id} x1="0" y1="0" x2="1" y2="1">
      {[
        [0, 1],
        [0.38, 0.45],
        [0.62, 0.85],
        [1, 0.3],
      ].map(([offset, opacity]) => (
        <stop key={offset} offset={offset} style={{ stopColor: color, stopOpacity: +(opacity * times).toFixed(4) }} />
      ))}
    </linearGradient>
  );
}

function nebula(id: string, color: string, v: Variant): ReactNode {
  const [top, bottom] = v === "light" ? [0.32, 0] : [0.85, 0.12];
  return (
    <linearGradient key={id} id={id} x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" style={{ stopColor: color, stopOpacity: top }} />
      <stop offset="1" style={{ stopColor: color, stopOpacity: bottom }} />
    </linearGradient>
  );
}

function scan(id: string, color: string, v: Variant): ReactNode {
  return (
    <pattern key={id} id={id} width="4" height={v === "light" ? 4 : 2} patternUnits="userSpaceOnUse">
      <rect width="4" height="1" style={{ fill: color }} />
    </pattern>
  );
}

function hatch(id: string, color: string, v: Variant): ReactNode {
  const size = v === "light" ? 6 : 4;
  return (
    <pattern key={id} id={id} width={size} height={size} patternUnits="userSpaceOnUse" patternTransform="rotate(-45)">
      <rect width="1.2" height={size} style={{ fill: color }} />
    </pattern>
  );
}

function dither(id: string, color: string, v: Variant): ReactNode {
  const size = v === "light" ? 4 : 2;
  const second = v === "light" ? 2 : 1;
  return (
    <pattern key={id} id={id} width={size} height={size} patternUnits="userSpaceOnUse">
      <rect width="1" height="1" style={{ fill: color }} />
      <rect x={second} y={second} width="1" height="1" style={{ fill: color }} />
    </pattern>
  );
}

const patterns: Partial<Record<MarketTheme["background"], { name: string; make: (id: string, color: string, v: Variant) => ReactNode }>> = {
  silk: { name: "satin", make: satin },
  stars: { name: "nebula", make: nebula },
  grid: { name: "scan", make: scan },
  lines: { name: "hatch", make: hatch },
  dither: { name: "dither", make: dither },
};

/** The theme's fill patterns for chart volume bars, areas and rings, as zero-size SVG definitions. */
export function ThemeChartPatterns({ theme }: { theme: MarketTheme }) {
  const kind = patterns[theme.background];
  if (!kind) return null;
  return (
    <svg className="theme-chart-patterns" width="0" height="0" aria-hidden="true" focusable="false">
      <defs>{tones.flatMap(([tone, color]) => variants.map((v) => kind.make(`velmar-${kind.name}-${tone}${suffix(v)}`, color, v)))}</defs>
    </svg>
  );
}
