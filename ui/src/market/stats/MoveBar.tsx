import "./stats.css";

/** The bar's share of the track, in percent (at most half of it, from the centre); 0 without a change or scale. */
export function moveBarWidth(change: number | null | undefined, scale: number): number {
  if (typeof change !== "number" || !Number.isFinite(change) || !(scale > 0)) return 0;
  return Math.min(50, (Math.abs(change) / scale) * 50);
}

/** A change drawn from the centre of a track: to the right when up, to the left when down. */
export function MoveBar({ change, scale }: { change: number | null | undefined; scale: number }) {
  const width = moveBarWidth(change, scale);
  const up = (change ?? 0) >= 0;
  return (
    <span className="move-bar" aria-hidden="true">
      {width > 0 && <span className={`move-bar-fill ${up ? "is-up" : "is-down"}`} style={{ width: `${width}%` }} />}
    </span>
  );
}
