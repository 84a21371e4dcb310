import "./widgets.css";

/** A text whose digits roll in when they change; hidden from assistive technology, which reads the text elsewhere. */
export function DigitCounter({ text }: { text: string }) {
  const chars = [...text];
  return (
    <span className="digit-counter" aria-hidden="true">
      {chars.map((ch, i) =>
        /\d/.test(ch) ? (
          // A new key re-mounts the cell, which plays its entrance again.
          <span key={`${i}:${ch}:${chars.length}`} className="digit-cell">
            {ch}
          </span>
        ) : (
          <span key={`${i}:${chars.length}`} className="digit-mark">
            {ch}
          </span>
        ),
      )}
    </span>
  );
}
