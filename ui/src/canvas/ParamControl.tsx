import { useState } from "react";
import type { ChoiceParamSpec, NumberParamSpec, ParamSpec } from "./catalogView";
import { numberParamInput } from "./propertyFields";

export interface ParamControlProps {
  param: ParamSpec;
  stored: unknown;
  onChange: (value: number | string) => void;
}

function ChoiceControl({ param, stored, onChange }: { param: ChoiceParamSpec; stored: unknown; onChange: (v: string) => void }) {
  const shown = typeof stored === "string" ? stored : param.default;
  return (
    <label className="inspector-field">
      <span className="inspector-label">{param.label}</span>
      <select value={shown} onChange={(e) => onChange(e.target.value)}>
        {param.options.map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
    </label>
  );
}

/** Keeps whatever is typed; reports only numbers on the parameter's grid; shows the stored value again when left. */
function NumberControl({ param, stored, onChange }: { param: NumberParamSpec; stored: unknown; onChange: (v: number) => void }) {
  const shown = typeof stored === "number" ? stored : param.default;
  const [typed, setTyped] = useState<string | null>(null);
  const invalid = typed !== null && numberParamInput(typed, param).invalid;
  return (
    <label className="inspector-field">
      <span className="inspector-label">{param.label}</span>
      <input
        type="number"
        className={invalid ? "is-invalid" : undefined}
        aria-invalid={invalid}
        min={param.min}
        max={param.max}
        step={param.step}
        value={typed ?? String(shown)}
        onChange={(e) => {
          setTyped(e.target.value);
          const input = numberParamInput(e.target.value, param);
          if (input.value !== null) onChange(input.value);
        }}
        onBlur={() => setTyped(null)}
      />
    </label>
  );
}

/** The control of one parameter: a selection list for a choice, a number field otherwise. */
export function ParamControl({ param, stored, onChange }: ParamControlProps) {
  return param.type === "choice" ? (
    <ChoiceControl param={param} stored={stored} onChange={onChange} />
  ) : (
    <NumberControl param={param} stored={stored} onChange={onChange} />
  );
}
