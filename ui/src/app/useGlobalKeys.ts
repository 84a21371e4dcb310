import { useEffect } from "react";
import { isEditableTarget } from "../shell/commands/chord";
import { commandRegistry } from "../shell/commands/commandRegistry";
import { isReloadKey, reloadPage } from "../shell/contextMenu/reloadPage";
import type { AppStore } from "./appStore";

/** The one shortcut listener of the page; Escape closing the context menu and the reload keys wherever the focus is. */
export function useGlobalKeys(app: AppStore): void {
  useEffect(() => {
    const dispatch = (e: KeyboardEvent) => {
      if (isReloadKey(e)) {
        e.preventDefault();
        reloadPage();
      } else if (commandRegistry.shortcut(e, isEditableTarget(e.target))) e.preventDefault();
    };
    const closeMenu = (e: KeyboardEvent) => {
      if (e.key === "Escape" && app.getState().contextMenu) app.getState().set({ contextMenu: null });
    };
    window.addEventListener("keydown", dispatch);
    window.addEventListener("keydown", closeMenu);
    return () => {
      window.removeEventListener("keydown", dispatch);
      window.removeEventListener("keydown", closeMenu);
    };
  }, [app]);
}
