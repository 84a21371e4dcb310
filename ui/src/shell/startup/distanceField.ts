const INF = 1e20;
const MARK_ALPHA = 128;

/**
 * Exact squared Euclidean distances along one line (the lower envelope of parabolas rooted at each
 * index): f is read from `grid` at offset + i * stride for i < n and overwritten with the result.
 */
function distanceTransform1d(
  grid: Float64Array,
  offset: number,
  stride: number,
  n: number,
  work: { f: Float64Array; v: Int32Array; z: Float64Array },
): void {
  const { f, v, z } = work;
  for (let i = 0; i < n; i++) f[i] = grid[offset + i * stride];
  let k = 0;
  v[0] = 0;
  z[0] = -INF;
  z[1] = INF;
  for (let q = 1; q < n; q++) {
    let s = (f[q] + q * q - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k]);
    while (s <= z[k]) {
      k--;
      s = (f[q] + q * q - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k]);
    }
    k++;
    v[k] = q;
    z[k] = s;
    z[k + 1] = INF;
  }
  k = 0;
  for (let p = 0; p < n; p++) {
    while (z[k + 1] < p) k++;
    grid[offset + p * stride] = (p - v[k]) * (p - v[k]) + f[v[k]];
  }
}

function distanceTransform(grid: Float64Array, w: number, h: number): void {
  const side = Math.max(w, h);
  const work = { f: new Float64Array(side), v: new Int32Array(side), z: new Float64Array(side + 1) };
  for (let x = 0; x < w; x++) distanceTransform1d(grid, x, w, h, work);
  for (let y = 0; y < h; y++) distanceTransform1d(grid, y * w, 1, w, work);
}

/**
 * The signed distance field of an RGBA image's mark (alpha of 128 or more): positive outside,
 * negative inside, in units of half the shorter side.
 */
export function signedDistanceField(pixels: ArrayLike<number>, width: number, height: number): Float32Array {
  const valid = Number.isInteger(width) && Number.isInteger(height) && width >= 1 && height >= 1;
  if (!valid || pixels.length !== width * height * 4) throw new Error("The image size does not match its pixels");
  const count = width * height;
  const toMark = new Float64Array(count);
  const toGround = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    const inside = pixels[i * 4 + 3] >= MARK_ALPHA;
    toMark[i] = inside ? 0 : INF;
    toGround[i] = inside ? INF : 0;
  }
  distanceTransform(toMark, width, height);
  distanceTransform(toGround, width, height);
  const scale = Math.min(width, height) / 2;
  const field = new Float32Array(count);
  for (let i = 0; i < count; i++) {
    field[i] = toMark[i] > 0 ? (Math.sqrt(toMark[i]) - 0.5) / scale : -(Math.sqrt(toGround[i]) - 0.5) / scale;
  }
  return field;
}
