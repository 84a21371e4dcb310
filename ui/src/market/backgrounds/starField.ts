// The Galaxy background: a seeded star field with a few flared and twinkling stars.

/** The Mulberry32 generator: numbers in [0, 1). */
export function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export interface Star {
  x: number;
  y: number;
  r: number;
  alpha: number;
  flare: boolean;
}

export const maxStars = 6000;
const round2 = (v: number) => Math.round(v * 100) / 100;

export const starCount = (w: number, h: number): number => Math.min(maxStars, Math.round(((w * h) / 10_000) * 3.5));

const brighter = (a: Star, b: Star) => b.alpha - a.alpha || a.x - b.x || a.y - b.y;

/** The stars of a w × h area, seed 7; the brightest 4 % carry flares. */
export function starField(w: number, h: number): Star[] {
  const next = mulberry32(7);
  const stars: Star[] = [];
  for (let i = starCount(w, h); i > 0; i--) {
    const k = next() ** 3.2;
    const x = round2(next() * w);
    const y = round2(next() * h);
    stars.push({ x, y, r: round2(0.35 + 1.6 * k), alpha: round2(0.18 + 0.82 * k), flare: false });
  }
  const flares = Math.round(0.04 * stars.length);
  for (const star of [...stars].sort((a, b) => b.alpha - a.alpha || a.x - b.x).slice(0, flares)) star.flare = true;
  return stars;
}

/** The six brightest stars, by brightness, then x, then y: each gets a twinkle. */
export const twinkleStars = (stars: readonly Star[]): Star[] => [...stars].sort(brighter).slice(0, 6);
