import type { PanelState } from "../shell/layout";

export const togglePanelOpen = (p: PanelState): PanelState => ({ ...p, open: !p.open, maximized: false });
export const togglePanelMaximized = (p: PanelState): PanelState => ({ ...p, open: true, maximized: !p.maximized });
