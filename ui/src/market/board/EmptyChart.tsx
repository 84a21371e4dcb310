import { BlockFrame } from "./BlockFrame";

/** The space of a chart without an item. */
export function EmptyChart({ what }: { what: "pair" | "series" }) {
  return (
    <BlockFrame name="Empty chart" title="Chart" className="is-empty-chart">
      <div className="empty-chart">
        <strong>Space for a chart</strong>
        <span>Drag a {what} here from the list, or click here and choose one in the list.</span>
      </div>
    </BlockFrame>
  );
}
