import type { WorldInputs } from "../runReport";
import { CardHeading } from "./CardHeading";
import { shortHash } from "./resultFormat";
import { snapshotLine, WORLD_NOTE, WORLD_TITLE, worldDataText } from "./worldDataText";
import "./ResultCards.css";

/** The World data series the run read, each from when it was published. */
export function WorldDataUsedCard({ world }: { world: WorldInputs }) {
  const { series } = worldDataText(world);
  return (
    <section className="run-card world-card" aria-label={WORLD_TITLE}>
      <CardHeading title={WORLD_TITLE} note={WORLD_NOTE} />
      {series.map((line, i) => (
        <p key={i}>{line}</p>
      ))}
      <p className="run-card-footer">{snapshotLine(world, shortHash(world.snapshotSha256))}</p>
    </section>
  );
}
