import { readText, writeText } from "../shell/storage";
import { THEMES, type Theme } from "./themes";

export const THEME_KEY = "velmar.market.theme.v1";

const byId = (id: string | null): Theme => THEMES.find((t) => t.id === id) ?? THEMES[0];

function createThemeStore() {
  let current = byId(readText(THEME_KEY));
  const listeners = new Set<() => void>();
  return {
    get: (): Theme => current,
    set(id: string) {
      const next = byId(id);
      if (next === current) return;
      current = next;
      writeText(THEME_KEY, next.id);
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The current market theme, read from storage when the script loads. */
export const themeStore = createThemeStore();
