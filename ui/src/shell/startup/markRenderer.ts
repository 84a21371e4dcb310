import { signedDistanceField } from "./distanceField";
import { FRAGMENT_SHADER, VERTEX_SHADER } from "./markShaders";

export const FIELD_SIDE = 640;
const MAX_PIXEL_RATIO = 2;

export interface MarkRenderer {
  draw(sweep: number): void;
  dispose(): void;
}

function logoPixels(image: CanvasImageSource): { canvas: HTMLCanvasElement; pixels: Uint8ClampedArray } {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = FIELD_SIDE;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("No 2D context");
  ctx.drawImage(image, 0, 0, FIELD_SIDE, FIELD_SIDE);
  return { canvas, pixels: ctx.getImageData(0, 0, FIELD_SIDE, FIELD_SIDE).data };
}

function compile(gl: WebGL2RenderingContext, type: number, source: string): WebGLShader {
  const shader = gl.createShader(type);
  if (!shader) throw new Error("No shader");
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    const log = gl.getShaderInfoLog(shader);
    gl.deleteShader(shader);
    throw new Error(log || "Shader failed");
  }
  return shader;
}

function texture(gl: WebGL2RenderingContext, unit: number, upload: () => void): WebGLTexture {
  const tex = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0 + unit);
  gl.bindTexture(gl.TEXTURE_2D, tex);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  for (const [param, value] of [
    [gl.TEXTURE_MIN_FILTER, gl.LINEAR],
    [gl.TEXTURE_MAG_FILTER, gl.LINEAR],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
    [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
  ]) {
    gl.texParameteri(gl.TEXTURE_2D, param, value);
  }
  upload();
  return tex!;
}

/** The WebGL2 drawing of the mark with its moving band; throws when any part cannot be built. */
export function createMarkRenderer(gl: WebGL2RenderingContext, image: CanvasImageSource): MarkRenderer {
  const { canvas: logo, pixels } = logoPixels(image);
  const field = signedDistanceField(pixels, FIELD_SIDE, FIELD_SIDE);
  const vertex = compile(gl, gl.VERTEX_SHADER, VERTEX_SHADER);
  const fragment = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT_SHADER);
  const program = gl.createProgram()!;
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.bindAttribLocation(program, 0, "aPosition");
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program) || "Link failed");
  gl.useProgram(program);

  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);

  const logoTex = texture(gl, 0, () => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, logo));
  const fieldTex = texture(gl, 1, () =>
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.R16F, FIELD_SIDE, FIELD_SIDE, 0, gl.RED, gl.FLOAT, field),
  );
  gl.uniform1i(gl.getUniformLocation(program, "uLogo"), 0);
  gl.uniform1i(gl.getUniformLocation(program, "uField"), 1);
  const uResolution = gl.getUniformLocation(program, "uResolution");
  const uSweep = gl.getUniformLocation(program, "uSweep");
  const target = gl.canvas as HTMLCanvasElement;

  return {
    draw(sweep) {
      const ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
      const n = Math.max(1, Math.round(target.clientWidth * ratio));
      if (target.width !== n || target.height !== n) target.width = target.height = n;
      gl.viewport(0, 0, n, n);
      gl.uniform2f(uResolution, n, n);
      gl.uniform1f(uSweep, sweep);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    },
    dispose() {
      gl.deleteTexture(logoTex);
      gl.deleteTexture(fieldTex);
      gl.deleteBuffer(buffer);
      gl.deleteShader(vertex);
      gl.deleteShader(fragment);
      gl.deleteProgram(program);
    },
  };
}
