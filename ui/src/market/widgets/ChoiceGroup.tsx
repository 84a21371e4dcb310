import { useRef, type KeyboardEvent } from "react";
import { cycleTab } from "./terminalTabs";

export interface Choice<T extends string> {
  value: T;
  label: string;
  title?: string;
}

export interface ChoiceGroupProps<T extends string> {
  label: string;
  choices: readonly Choice<T>[];
  value: T;
  onChange: (value: T) => void;
  className?: string;
  disabled?: boolean;
}

/** A row of radio buttons; the arrow keys move the choice, and only the chosen one is in the tab order. */
export function ChoiceGroup<T extends string>({ label, choices, value, onChange, className, disabled }: ChoiceGroupProps<T>) {
  const ref = useRef<HTMLDivElement>(null);
  const onKeyDown = (e: KeyboardEvent) => {
    const step = e.key === "ArrowRight" || e.key === "ArrowDown" ? 1 : e.key === "ArrowLeft" || e.key === "ArrowUp" ? -1 : 0;
    if (step === 0) return;
    e.preventDefault();
    const next = cycleTab(
      choices.map((c) => c.value),
      value,
      step,
    ) as T;
    onChange(next);
    ref.current?.querySelector<HTMLElement>(`[data-value="${CSS.escape(next)}"]`)?.focus();
  };
  const current = choices.some((c) => c.value === value) ? value : choices[0]?.value;
  return (
    <div ref={ref} className={`choice-group${className ? ` ${className}` : ""}`} role="radiogroup" aria-label={label} onKeyDown={onKeyDown}>
      {choices.map((choice) => (
        <button
          key={choice.value}
          type="button"
          role="radio"
          data-value={choice.value}
          aria-checked={choice.value === value}
          tabIndex={choice.value === current ? 0 : -1}
          className={choice.value === value ? "is-on" : undefined}
          title={choice.title}
          disabled={disabled}
          onClick={() => onChange(choice.value)}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}
