// The current theme, application-wide, kept as its id in plain text.
import { readText, writeText } from "../shell/storage";
import { themeById, type MarketTheme } from "./themes";
import "./themePalettes.css";

export const THEME_KEY = "velmar.market.theme.v1";

export interface ThemeStore {
  get(): MarketTheme;
  /** Sets the theme (classic for an unknown id); stores it and tells subscribers when it changes. */
  set(id: string): void;
  subscribe(listener: () => void): () => void;
}

/** A store read from storage once; a missing, unknown or unreadable id reads as classic. */
export function createThemeStore(key = THEME_KEY): ThemeStore {
  let current = themeById(readText(key));
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(id) {
      const next = themeById(id);
      if (next === current) return;
      current = next;
      writeText(key, next.id);
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/** The page's theme, read from storage when the script loads. */
export const themeStore = createThemeStore();
