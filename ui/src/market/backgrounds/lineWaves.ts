// The Line Waves background: 72 wavy lines over the area, turned by −33°.

export const waveLineCount = 72;
const angle = (-33 * Math.PI) / 180;
const pointStep = 12;

const round1 = (v: number) => Math.round(v * 10) / 10;

/** The lines of a w × h area, each a list of [x, y] points. */
export function waveLines(w: number, h: number): [number, number][][] {
  const d = Math.hypot(w, h);
  const s = d / waveLineCount;
  const along = [Math.cos(angle), Math.sin(angle)];
  const across = [-Math.sin(angle), Math.cos(angle)];
  const cx = w / 2;
  const cy = h / 2;
  const lines: [number, number][][] = [];
  for (let i = 0; i < waveLineCount; i++) {
    const c = (i + 0.5) * s - d / 2;
    const z = c / d;
    const points: [number, number][] = [];
    for (let t = -d / 2; t <= d / 2 + 6; t += pointStep) {
      const a = t / d;
      const shift = c + 3 * s * (Math.sin(5.2 * a + 3.1 * z) + 0.6 * Math.sin(2.3 * a - 6.7 * z + 1.1));
      points.push([round1(cx + t * along[0] + shift * across[0]), round1(cy + t * along[1] + shift * across[1])]);
    }
    lines.push(points);
  }
  return lines;
}
