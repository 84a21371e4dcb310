export const VERTEX_SHADER = `#version 300 es
in vec2 aPosition;
void main() {
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
`;

// One soft band of light moves down over the mark and lights its rim more than its flat inside.
export const FRAGMENT_SHADER = `#version 300 es
precision highp float;
uniform sampler2D uLogo;
uniform sampler2D uField;
uniform vec2 uResolution;
uniform float uSweep;
out vec4 outColor;

float hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 w = fract(p);
  vec2 u = w * w * (3.0 - 2.0 * w);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

void main() {
  vec2 uv = vec2(gl_FragCoord.x, uResolution.y - gl_FragCoord.y) / uResolution;
  vec4 logo = texture(uLogo, uv);
  float d = texture(uField, uv).r;
  float depth = clamp(-d, 0.0, 0.7);
  float f = d > 0.0 ? 0.5 * d : -0.5 * sqrt(depth * (1.4 - depth));
  float y = uv.y - 0.5;
  float centre = mix(-0.6, 0.6, uSweep);
  float wobble = (noise(vec2(uv.x * 2.0 + 13.7, uSweep * 3.0 + 7.1)) - 0.5) * 0.12;
  float e = y - centre + wobble;
  float gate = smoothstep(0.0, 0.15, uSweep) * (1.0 - smoothstep(0.85, 1.0, uSweep));
  float band = exp(-(e * e) / 0.0256) * gate;
  float rim = exp(-abs(f) / 0.03);
  float light = clamp(band * (0.45 + 0.35 * rim), 0.0, 1.0);
  vec3 colour = mix(logo.rgb, vec3(0.851, 1.0, 0.973), light);
  outColor = vec4(colour * logo.a, logo.a);
}
`;
