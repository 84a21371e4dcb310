import { useEffect, useRef, type SyntheticEvent } from "react";

export interface RenameFieldProps {
  name: string;
  onSubmit: (text: string) => void;
  onCancel: () => void;
}

const stay = (e: SyntheticEvent) => e.stopPropagation();

/** The name as an input: Enter or leaving the field submits, Escape cancels; keys stay in the field. */
export function RenameField({ name, onSubmit, onCancel }: RenameFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const finished = useRef(false);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const finish = (submit: boolean, refocusRow: boolean) => {
    if (finished.current || !input.current) return;
    finished.current = true;
    const text = input.current.value;
    if (refocusRow) input.current.closest<HTMLElement>('[role="treeitem"]')?.focus();
    if (submit) onSubmit(text);
    else onCancel();
  };

  return (
    <input
      ref={input}
      className="explorer-rename"
      aria-label="New name"
      defaultValue={name}
      spellCheck={false}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter" || e.key === "Escape") {
          e.preventDefault();
          finish(e.key === "Enter", true);
        }
      }}
      onBlur={() => finish(true, false)}
      onClick={stay}
      onDoubleClick={stay}
    />
  );
}
