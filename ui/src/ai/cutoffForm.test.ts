import { describe, expect, it } from "vitest";
import { canRemove, canSave, cutoffStateLine, failedForm, heldForm, loadingForm, type CutoffForm } from "./cutoffForm";

const held = (cutoff: string | null, required: boolean, typed: Partial<CutoffForm> = {}): CutoffForm => ({ ...heldForm({ cutoff, required }), ...typed });
const failed = (typed: Partial<CutoffForm> = {}): CutoffForm => ({ ...failedForm(loadingForm, "unreadable"), ...typed });

describe("the cutoff section", () => {
  it.each<[string, CutoffForm, boolean, boolean]>([
    ["still loading", loadingForm, false, false],
    ["unchanged, no cutoff", held(null, false), false, false],
    ["unchanged, with a cutoff", held("2024-06-01", false), false, true],
    ["a new date", held(null, false, { date: "2024-06-01" }), true, false],
    ["the requirement turned on with a date", held("2024-06-01", false, { required: true }), true, false],
    ["the requirement on and the field empty", held("2024-06-01", true, { date: "" }), false, false],
    ["a held cutoff with the requirement held", held("2024-06-01", true), false, false],
    ["after a failed load, as it is", failed(), true, false],
    ["after a failed load, required with no date", failed({ required: true }), false, false],
  ])("%s: save %s, remove %s", (_case, form, save, remove) => {
    expect([canSave(form), canRemove(form)]).toEqual([save, remove]);
  });

  it.each<[CutoffForm, string]>([
    [loadingForm, "Reading…"],
    [failed(), "AI runs are stopped until you save the setting again."],
    [held("2024-06-01", false), "AI tools see candles closed before 2024-06-01 00:00 UTC."],
    [held("2024-06-01", true), "AI tools see candles closed before 2024-06-01 00:00 UTC. A cutoff is required."],
    [held(null, true), "A cutoff is required and none is set: AI runs are refused."],
    [held(null, false), "No cutoff: AI tools see every candle of a dataset."],
    [held("2024-06-01", false, { date: "", required: true }), "AI tools see candles closed before 2024-06-01 00:00 UTC."],
  ])("state line %#", (form, line) => {
    expect(cutoffStateLine(form)).toBe(line);
  });
});
