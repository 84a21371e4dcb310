import { useEffect, useState } from "react";
import type { IndicatorRequest } from "../marketTypes";
import { ChartMenu } from "./ChartMenu";
import { cleanIndicatorRequest, indicatorColour, indicatorKind, indicatorKinds, maxIndicators, type IndicatorField } from "./chartIndicators";
import type { IndicatorState } from "./useIndicatorState";

export interface IndicatorsMenuProps {
  state: IndicatorState;
}

/** The chart's indicators: one row per request with its fields, add buttons, and the failure of the last computation. */
export function IndicatorsMenu({ state }: IndicatorsMenuProps) {
  const { requests, setRequests, error } = state;
  const replace = (i: number, request: IndicatorRequest) => setRequests(requests.map((r, j) => (j === i ? request : r)));
  return (
    <ChartMenu
      label={requests.length > 0 ? `Indicators ${requests.length}` : "Indicators"}
      title="Moving averages, Bollinger bands, RSI and MACD on this chart"
      name="Indicators"
      on={requests.length > 0}
      wide
      content={() => (
        <>
          {requests.map((request, i) => (
            <IndicatorRow
              key={i}
              index={i}
              request={request}
              onChange={(next) => replace(i, next)}
              onRemove={() => setRequests(requests.filter((_, j) => j !== i))}
            />
          ))}
          {requests.length === 0 && <p className="chart-menu-note">No indicators on this chart.</p>}
          {error && (
            <p className="chart-menu-error" role="alert">
              {error}
            </p>
          )}
          <div className="chart-menu-add" role="group" aria-label="Add an indicator">
            {indicatorKinds.map((k) => (
              <button
                key={k.kind}
                type="button"
                className="chart-tool"
                disabled={requests.length >= maxIndicators}
                onClick={() => setRequests([...requests, k.request])}
              >
                + {k.name}
              </button>
            ))}
          </div>
          <p className="chart-menu-note">Calculated by VELMAR with the same definitions Strategy uses, on this chart&apos;s candles.</p>
        </>
      )}
    />
  );
}

interface IndicatorRowProps {
  index: number;
  request: IndicatorRequest;
  onChange(request: IndicatorRequest): void;
  onRemove(): void;
}

const fieldOf = (r: IndicatorRequest, field: IndicatorField) => (r as unknown as Record<string, number>)[field.key];

function IndicatorRow({ index, request, onChange, onRemove }: IndicatorRowProps) {
  const spec = indicatorKind(request.kind);
  // An empty input reads as 0 and is clamped; a non-numeric one is ignored. Either way the input shows the kept value.
  const commit = (field: IndicatorField, input: HTMLInputElement): number => {
    const next = input.validity.badInput ? null : cleanIndicatorRequest({ ...request, [field.key]: Number(input.value) });
    if (next && JSON.stringify(next) !== JSON.stringify(request)) onChange(next);
    return fieldOf(next ?? request, field);
  };
  return (
    <div className="chart-indicator-row">
      <span className={`chart-menu-swatch ${indicatorColour(index)}`} aria-hidden="true" />
      <span className="chart-indicator-name">{spec.name}</span>
      {spec.fields.map((field) => (
        <FieldInput key={field.key} field={field} value={fieldOf(request, field)} onCommit={(input) => commit(field, input)} />
      ))}
      <button type="button" className="chart-tool chart-indicator-remove" title="Take away" aria-label={`Take away ${spec.name}`} onClick={onRemove}>
        ×
      </button>
    </div>
  );
}

interface FieldInputProps {
  field: IndicatorField;
  value: number;
  /** Answers the value kept. */
  onCommit(input: HTMLInputElement): number;
}

function FieldInput({ field, value, onCommit }: FieldInputProps) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  return (
    <label className="chart-indicator-field" title={field.label}>
      <span>{field.label}</span>
      <input
        type="number"
        min={field.min}
        max={field.max}
        step={field.step}
        value={text}
        onChange={(e) => setText(e.currentTarget.value)}
        onBlur={(e) => setText(String(onCommit(e.currentTarget)))}
        onKeyDown={(e) => {
          if (e.key === "Enter") e.currentTarget.blur();
        }}
      />
    </label>
  );
}
