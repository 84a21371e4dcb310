import { useEffect, useRef, type SyntheticEvent } from "react";

export interface DeleteQuestionProps {
  folder: boolean;
  onDelete: () => void;
  onCancel: () => void;
}

const stay = (e: SyntheticEvent) => e.stopPropagation();

/** Asks in place of the row's name whether to delete it. */
export function DeleteQuestion({ folder, onDelete, onCancel }: DeleteQuestionProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  const question = `Delete${folder ? " with its contents" : ""}?`;
  return (
    <span className="explorer-question" onClick={stay} onDoubleClick={stay} onKeyDown={stay}>
      <span className="explorer-question-text" title={question}>
        {question}
      </span>
      <button type="button" className="explorer-question-delete" onClick={onDelete}>
        Delete
      </button>
      <button type="button" ref={cancel} className="explorer-question-cancel" onClick={onCancel}>
        Cancel
      </button>
    </span>
  );
}
