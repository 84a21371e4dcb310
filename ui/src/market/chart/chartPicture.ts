// A chart as a PNG picture: the SVG on screen painted at two device pixels per CSS pixel onto a
// canvas, under a caption band in the panel colour. The page's security policy lets no blob: or
// data: image load, so the picture is painted element by element from the computed styles rather
// than by loading serialised SVG as an image.
//
//   const png = await chartPicture(svg, "BTCUSDT 1h candles from Binance · … · VELMAR");
export const pictureScale = 2;
/** CSS pixels of the caption band above the chart. */
export const captionHeight = 24;

/** What the picture leaves out: the crosshair, its tags, another chart's crosshair line and the remove buttons. */
export const leftOutOfPicture = ".candle-cursor, .chart-cursor, .chart-axis-tags, .chart-sync, .chart-ruler-remove";

const skippedTags = new Set(["defs", "clipPath", "title", "desc", "linearGradient", "radialGradient", "style", "foreignObject"]);

/** The colour of a paint value, or null for none; url(#id) paints with the first stop of that gradient. */
function paintOf(value: string, svg: SVGSVGElement): string | null {
  if (!value || value === "none") return null;
  const url = /url\(\s*["']?[^#"')]*#([^"')]+)["']?\s*\)/.exec(value);
  if (!url) return value;
  const id = url[1];
  const target = svg.querySelector(`[id="${CSS.escape(id)}"]`) ?? document.getElementById(id);
  const stop = target?.querySelector("stop");
  if (!stop) return null;
  const style = getComputedStyle(stop);
  const opacity = Number.parseFloat(style.getPropertyValue("stop-opacity") || "1");
  return opacity >= 1 ? style.getPropertyValue("stop-color") : withAlpha(style.getPropertyValue("stop-color"), opacity);
}

function withAlpha(colour: string, alpha: number): string {
  const m = /rgba?\(([^)]+)\)/.exec(colour);
  if (!m) return colour;
  const [r, g, b, a = "1"] = m[1].split(/[\s,/]+/).filter(Boolean);
  return `rgba(${r}, ${g}, ${b}, ${Number.parseFloat(a) * alpha})`;
}

const num = (v: string, fallback = 0): number => {
  const n = Number.parseFloat(v);
  return Number.isFinite(n) ? n : fallback;
};

function dashes(value: string): number[] {
  if (!value || value === "none") return [];
  return value.split(/[\s,]+/).map((d) => num(d)).filter((d) => d >= 0);
}

// The outline of a shape element in its own user units, or null for elements that are not shapes.
function shapeOf(el: Element): Path2D | null {
  const path = new Path2D();
  const a = (name: string) => num(el.getAttribute(name) ?? "");
  switch (el.tagName) {
    case "path":
      return new Path2D(el.getAttribute("d") ?? "");
    case "rect": {
      const w = a("width");
      const h = a("height");
      if (w <= 0 || h <= 0) return null;
      const r = Math.min(a("rx") || a("ry"), w / 2, h / 2);
      if (r > 0) path.roundRect(a("x"), a("y"), w, h, r);
      else path.rect(a("x"), a("y"), w, h);
      return path;
    }
    case "line":
      path.moveTo(a("x1"), a("y1"));
      path.lineTo(a("x2"), a("y2"));
      return path;
    case "circle":
      path.arc(a("cx"), a("cy"), Math.max(0, a("r")), 0, Math.PI * 2);
      return path;
    case "polyline":
    case "polygon": {
      const points = (el.getAttribute("points") ?? "").trim().split(/[\s,]+/).map(Number);
      for (let i = 0; i + 1 < points.length; i += 2) {
        if (i === 0) path.moveTo(points[i], points[i + 1]);
        else path.lineTo(points[i], points[i + 1]);
      }
      if (el.tagName === "polygon") path.closePath();
      return path;
    }
    default:
      return null;
  }
}

interface Painter {
  ctx: CanvasRenderingContext2D;
  svg: SVGSVGElement;
  /** From screen coordinates to the picture's. */
  base: DOMMatrix;
  scale: number;
  offsetY: number;
}

function setMatrix(p: Painter, el: SVGGraphicsElement) {
  const screen = el.getScreenCTM();
  const m = screen ? p.base.multiply(screen) : new DOMMatrix();
  p.ctx.setTransform(p.scale * m.a, p.scale * m.b, p.scale * m.c, p.scale * m.d, p.scale * m.e, p.scale * (m.f + p.offsetY));
}

function applyClip(p: Painter, el: Element) {
  const ref = el.getAttribute("clip-path");
  const id = ref && /url\(\s*["']?#([^"')]+)["']?\s*\)/.exec(ref)?.[1];
  if (!id) return;
  const clip = p.svg.querySelector(`clipPath[id="${CSS.escape(id)}"]`);
  if (!clip) return;
  const region = new Path2D();
  for (const child of Array.from(clip.children)) {
    const shape = shapeOf(child);
    if (shape) region.addPath(shape);
  }
  setMatrix(p, el as SVGGraphicsElement);
  p.ctx.clip(region);
}

function paintShape(p: Painter, el: SVGGraphicsElement, style: CSSStyleDeclaration) {
  const { ctx } = p;
  const isText = el.tagName === "text";
  const shape = isText ? null : shapeOf(el);
  if (!isText && !shape) return;
  setMatrix(p, el);
  const fill = paintOf(style.fill, p.svg);
  const stroke = paintOf(style.stroke, p.svg);
  const strokeWidth = num(style.strokeWidth, 1);
  ctx.lineWidth = strokeWidth;
  ctx.lineJoin = (style.strokeLinejoin || "miter") as CanvasLineJoin;
  ctx.lineCap = (style.strokeLinecap || "butt") as CanvasLineCap;
  ctx.setLineDash(dashes(style.strokeDasharray));
  const alpha = ctx.globalAlpha;
  const doFill = () => {
    if (!fill) return;
    ctx.globalAlpha = alpha * num(style.fillOpacity, 1);
    ctx.fillStyle = fill;
    if (isText) ctx.fillText(el.textContent ?? "", num(el.getAttribute("x") ?? ""), num(el.getAttribute("y") ?? ""));
    else ctx.fill(shape!);
  };
  const doStroke = () => {
    if (!stroke || strokeWidth <= 0) return;
    ctx.globalAlpha = alpha * num(style.strokeOpacity, 1);
    ctx.strokeStyle = stroke;
    if (isText) ctx.strokeText(el.textContent ?? "", num(el.getAttribute("x") ?? ""), num(el.getAttribute("y") ?? ""));
    else ctx.stroke(shape!);
  };
  if (isText) {
    ctx.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const anchor = style.textAnchor;
    ctx.textAlign = anchor === "middle" ? "center" : anchor === "end" ? "end" : "start";
    ctx.textBaseline = "alphabetic";
  }
  if (style.paintOrder.startsWith("stroke")) {
    doStroke();
    doFill();
  } else {
    doFill();
    doStroke();
  }
  ctx.globalAlpha = alpha;
}

function paintTree(p: Painter, el: Element) {
  if (skippedTags.has(el.tagName) || el.matches(leftOutOfPicture)) return;
  const style = getComputedStyle(el);
  if (style.display === "none") return;
  const { ctx } = p;
  ctx.save();
  ctx.globalAlpha *= num(style.opacity, 1);
  applyClip(p, el);
  if (el.tagName === "g" || el === p.svg) {
    for (const child of Array.from(el.children)) paintTree(p, child);
  } else if (style.visibility !== "hidden") {
    paintShape(p, el as SVGGraphicsElement, style);
  }
  ctx.restore();
}

const cssVariable = (el: Element, name: string): string => getComputedStyle(el).getPropertyValue(name).trim();

/** The chart as a PNG, exactly as drawn, under a caption band; rejects with the failure's message. */
export async function chartPicture(svg: SVGSVGElement, caption: string): Promise<Blob> {
  const box = svg.getBoundingClientRect();
  const w = box.width;
  const h = box.height;
  if (!svg.getScreenCTM() || w <= 0 || h <= 0) throw new Error("The chart could not be drawn as a picture.");
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(pictureScale * w);
  canvas.height = Math.round(pictureScale * (h + captionHeight));
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("The picture could not be made.");

  const themed = svg.closest(".market-center") ?? document.body;
  ctx.setTransform(pictureScale, 0, 0, pictureScale, 0, 0);
  ctx.fillStyle = cssVariable(themed, "--panel") || "#0b0f10";
  ctx.fillRect(0, 0, w, h + captionHeight);
  ctx.fillStyle = cssVariable(themed, "--text") || "#e6e6e6";
  ctx.font = `600 11px ${cssVariable(themed, "--font-mono") || "monospace"}`;
  ctx.textBaseline = "alphabetic";
  ctx.fillText(caption, 8, 16);

  // Element matrices map to the screen; the picture's origin is the SVG's top left corner.
  const base = new DOMMatrix().translate(-box.left, -box.top);
  try {
    paintTree({ ctx, svg, base, scale: pictureScale, offsetY: captionHeight }, svg);
  } catch {
    throw new Error("The chart could not be drawn as a picture.");
  }

  const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!png) throw new Error("The picture could not be made.");
  return png;
}
