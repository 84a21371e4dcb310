import type { SaveStatus } from "../../canvas/graphDocument";

export const SAVE_STATUS_TEXT: Record<SaveStatus["state"], string> = {
  idle: "",
  saving: "Saving…",
  saved: "Saved",
  error: "Could not save",
};
