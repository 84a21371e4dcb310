import { useEffect, useSyncExternalStore } from "react";
import { themeStore } from "../market/themeStore";

/** Keeps data-theme and data-contrast of the root element in step with the theme and the layout. */
export function useRootAttributes(contrast: boolean): void {
  const theme = useSyncExternalStore(themeStore.subscribe, themeStore.get);
  useEffect(() => {
    document.documentElement.dataset.theme = theme.id;
  }, [theme]);
  useEffect(() => {
    document.documentElement.dataset.contrast = String(contrast);
  }, [contrast]);
}
