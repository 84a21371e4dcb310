export type StartupMode = "skip" | "animated" | "static";

export const MARK_MS = 1500;
const FADE_MS = 300;

export function startupMode(env: { reducedMotion: boolean; webgl2: boolean }): StartupMode {
  if (env.reducedMotion) return "skip";
  return env.webgl2 ? "animated" : "static";
}

/** The band's progress, the covering's opacity and whether the mark is over, at a time since its first frame. */
export function startupFrame(elapsed: number): { sweep: number; opacity: number; done: boolean } {
  const a = Number.isFinite(elapsed) ? Math.max(0, elapsed) : MARK_MS;
  const fadeFrom = MARK_MS - FADE_MS;
  return {
    sweep: Math.min(a / MARK_MS, 1),
    opacity: a <= fadeFrom ? 1 : Math.max(0, 1 - (a - fadeFrom) / FADE_MS),
    done: a >= MARK_MS,
  };
}
