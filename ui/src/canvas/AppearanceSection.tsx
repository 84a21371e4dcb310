import { useState } from "react";
import { SIZE_RANGES, TAG_LIMIT, type Appearance, type AppearanceField, type SizeField } from "./appearance";
import { sizeInput, sizeLeave, sizeTooltip, tagCount } from "./propertyFields";

export interface AppearanceSectionProps {
  appearance: Appearance;
  onChange: (field: AppearanceField, value: string | number) => void;
}

const SIZE_LABELS: Record<SizeField, string> = { width: "Width", height: "Height", radius: "Corner radius", tagFontSize: "Tag size" };

function SizeField({ field, value, onChange }: { field: SizeField; value: number; onChange: (v: number) => void }) {
  const range = SIZE_RANGES[field];
  const [typed, setTyped] = useState<string | null>(null);
  const invalid = typed !== null && sizeInput(typed, range).invalid;
  return (
    <label className="inspector-field">
      <span className="inspector-label">{SIZE_LABELS[field]}</span>
      <span className="inspector-unit-field" title={sizeTooltip(range)}>
        <input
          type="number"
          step={1}
          min={range.min}
          max={range.max}
          className={invalid ? "is-invalid" : undefined}
          aria-invalid={invalid}
          value={typed ?? String(value)}
          onChange={(e) => {
            setTyped(e.target.value);
            const input = sizeInput(e.target.value, range);
            if (input.value !== null) onChange(input.value);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
          }}
          onBlur={(e) => {
            const left = sizeLeave(e.target.value, range, value);
            if (left.value !== null) onChange(left.value);
            setTyped(null);
          }}
        />
        <span className="inspector-unit">px</span>
      </span>
    </label>
  );
}

function ColorField({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <label className="inspector-field">
      <span className="inspector-label">{label}</span>
      <span className="inspector-color">
        <code>{value}</code>
        <input type="color" aria-label={label} value={value} onChange={(e) => onChange(e.target.value)} />
      </span>
    </label>
  );
}

/** The node's look: tag, size, colours and corners. */
export function AppearanceSection({ appearance, onChange }: AppearanceSectionProps) {
  const size = (field: SizeField) => <SizeField field={field} value={appearance[field]} onChange={(v) => onChange(field, v)} />;
  return (
    <details className="inspector-disclosure">
      <summary>Appearance</summary>
      <label className="inspector-field">
        <span className="inspector-label">Tag</span>
        <input type="text" aria-label="Node tag" maxLength={TAG_LIMIT} value={appearance.tag} onChange={(e) => onChange("tag", e.target.value)} />
        <span className="inspector-hint">{tagCount(appearance.tag)}</span>
      </label>
      {size("width")}
      {size("height")}
      <ColorField label="Fill color" value={appearance.backgroundColor} onChange={(v) => onChange("backgroundColor", v)} />
      <ColorField label="Border color" value={appearance.borderColor} onChange={(v) => onChange("borderColor", v)} />
      {size("radius")}
      {size("tagFontSize")}
    </details>
  );
}
