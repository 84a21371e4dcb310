import { useEffect } from "react";

const onFileInput = (target: EventTarget | null) => target instanceof HTMLInputElement && target.type === "file";

/** Files dropped where nothing takes them never make the web view open them. */
export function useFileDropGuard(): void {
  useEffect(() => {
    const dragover = (e: DragEvent) => {
      if (e.defaultPrevented || onFileInput(e.target)) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = "none";
    };
    const drop = (e: DragEvent) => {
      if (!onFileInput(e.target)) e.preventDefault();
    };
    window.addEventListener("dragover", dragover);
    window.addEventListener("drop", drop);
    return () => {
      window.removeEventListener("dragover", dragover);
      window.removeEventListener("drop", drop);
    };
  }, []);
}
