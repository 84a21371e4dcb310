import { useEffect, useId, useState } from "react";
import { aiCutoffApi, type CutoffSetting } from "../api/engineCommands";
import { canRemove, canSave, cutoffStateLine, failedForm, heldForm, isLoaded, loadingForm, type CutoffForm } from "./cutoffForm";
import { reasonText } from "./toolArguments";

/** "Data the AI can see": the owner's AI data cutoff, read anew each time the dialog opens. */
export function CutoffSection() {
  const [form, setForm] = useState<CutoffForm>(loadingForm);
  const heading = useId();

  useEffect(() => {
    let open = true;
    aiCutoffApi.get().then(
      (setting) => open && setForm(heldForm(setting)),
      (reason) => open && setForm((f) => failedForm(f, reasonText(reason))),
    );
    return () => {
      open = false;
    };
  }, []);

  const save = (cutoff: string | null, required: boolean) =>
    aiCutoffApi.set(cutoff, required).then(
      (setting: CutoffSetting) => setForm(heldForm(setting)),
      (reason) => setForm((f) => ({ ...f, saveError: reasonText(reason) })),
    );
  const loaded = isLoaded(form);

  return (
    <section className="connect-ai-section" aria-labelledby={heading}>
      <h3 id={heading}>Data the AI can see</h3>
      <p>
        With a cutoff, every AI backtest and ablation uses only candles that closed before that date (UTC), whatever
        dataset, environment or setting it asks for. The candles after it stay unseen until you evaluate the strategy
        yourself in the Engine with Out-of-sample → From AI cutoff.
      </p>
      {form.loadError && (
        <p className="connect-ai-alert" role="alert">
          {form.loadError}
        </p>
      )}
      <div className="connect-ai-cutoff-row">
        <label className="connect-ai-date">
          Cutoff (UTC)
          <input
            type="date"
            aria-label="AI data cutoff"
            value={form.date}
            disabled={!loaded}
            onChange={(e) => setForm((f) => ({ ...f, date: e.target.value }))}
          />
        </label>
        <button type="button" className="connect-ai-button" disabled={!canSave(form)} onClick={() => void save(form.date || null, form.required)}>
          Save
        </button>
        <button
          type="button"
          className="connect-ai-button"
          disabled={!canRemove(form)}
          title={form.required ? "Turn off the requirement first" : undefined}
          onClick={() => void save(null, false)}
        >
          Remove
        </button>
      </div>
      <label className="connect-ai-check">
        <input
          type="checkbox"
          checked={form.required}
          disabled={!loaded}
          onChange={(e) => setForm((f) => ({ ...f, required: e.target.checked }))}
        />
        Refuse AI backtests and ablations while no cutoff is set
      </label>
      <p className="connect-ai-state">{cutoffStateLine(form)}</p>
      {form.saveError && (
        <p className="connect-ai-alert" role="alert">
          {form.saveError}
        </p>
      )}
    </section>
  );
}
