// The "Data the AI can see" section's form: the setting as loaded, what the owner typed, and which
// actions and texts follow from them.
import type { CutoffSetting } from "../api/engineCommands";

export type HeldCutoff = { state: "loading" } | { state: "failed" } | { state: "loaded"; setting: CutoffSetting };

export interface CutoffForm {
  held: HeldCutoff;
  /** The date field's text, "YYYY-MM-DD" or empty. */
  date: string;
  required: boolean;
  loadError: string | null;
  saveError: string | null;
}

export const loadingForm: CutoffForm = { held: { state: "loading" }, date: "", required: false, loadError: null, saveError: null };

/** The form after a successful load or save: the setting held, field and check box refilled. */
export const heldForm = (setting: CutoffSetting): CutoffForm => ({
  held: { state: "loaded", setting },
  date: setting.cutoff ?? "",
  required: setting.required,
  loadError: null,
  saveError: null,
});

export const failedForm = (form: CutoffForm, loadError: string): CutoffForm => ({ ...form, held: { state: "failed" }, loadError });

export const isLoaded = (form: CutoffForm) => form.held.state !== "loading";

export function canSave({ held, date, required }: CutoffForm): boolean {
  if (held.state === "loading" || (required && date === "")) return false;
  if (held.state === "failed") return true;
  return date !== (held.setting.cutoff ?? "") || required !== held.setting.required;
}

export const canRemove = ({ held, required }: CutoffForm): boolean =>
  held.state === "loaded" && held.setting.cutoff !== null && !required;

export function cutoffStateLine({ held }: CutoffForm): string {
  if (held.state === "loading") return "Reading…";
  if (held.state === "failed") return "AI runs are stopped until you save the setting again.";
  const { cutoff, required } = held.setting;
  if (cutoff !== null) return `AI tools see candles closed before ${cutoff} 00:00 UTC.${required ? " A cutoff is required." : ""}`;
  if (required) return "A cutoff is required and none is set: AI runs are refused.";
  return "No cutoff: AI tools see every candle of a dataset.";
}
