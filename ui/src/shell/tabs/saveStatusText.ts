import type { SaveStatus } from "../../shared/graphDocument";

export const SAVE_STATUS_TEXT: Record<SaveStatus["state"], string> = {
  idle: "",
  saving: "Saving…",
  saved: "Saved",
  error: "Could not save",
};
