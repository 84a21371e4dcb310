import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { themeStore } from "./market/themeStore";
import { AppRoot } from "./app/AppRoot";
import "./shell/theme.css";

document.documentElement.dataset.theme = themeStore.get().id;
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
