import { useStore } from "zustand";
import { isPointTextValid } from "./pointSize";
import type { ReaderState, ReaderStore } from "./readerStore";

const selectPointText = (s: ReaderState) => s.pointText;
const selectBusy = (s: ReaderState) => s.busy;

/** The point size for code that measures distances in points, and a new reading with it. */
export function PointSizeForm({ reader }: { reader: ReaderStore }) {
  const pointText = useStore(reader, selectPointText);
  const busy = useStore(reader, selectBusy);
  const { setPointText, translate } = reader.getState();
  return (
    <form
      className="mql5-point"
      onSubmit={(e) => {
        e.preventDefault();
        if (!busy && isPointTextValid(pointText)) void translate();
      }}
    >
      <label className="mql5-point-field">
        <span>Point size of the market</span>
        <input type="text" inputMode="decimal" placeholder="0.00001" value={pointText} onChange={(e) => setPointText(e.target.value)} />
      </label>
      <button type="submit" className="mql5-button" disabled={busy || !isPointTextValid(pointText)}>
        Read again
      </button>
      <p className="mql5-note">
        The code measures distances in points. Most currency pairs use 0.00001, pairs with the yen 0.001, and BTCUSDT 0.01.
        Leave it empty to read those distances as unknown.
      </p>
    </form>
  );
}
