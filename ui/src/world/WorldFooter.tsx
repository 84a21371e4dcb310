import { utcMinute } from "../shared/format";
import type { WorldData } from "./worldData";
import { NextWorldEvent } from "./NextWorldEvent";
import { attributionLine, checkedTooltip, refreshTooltip } from "./worldWorkspace";
import "../market/pairs/pairsViews.css";
import "./world.css";

export interface WorldFooterProps {
  data: WorldData;
  busy: boolean;
  waitUntil: number | null;
  /** The Calendar shows its own next event. */
  calendarCurrent: boolean;
  onRefresh: () => void;
}

/** The snapshot's times and digest, the next event, Refresh and where the data comes from. */
export function WorldFooter({ data, busy, waitUntil, calendarCurrent, onRefresh }: WorldFooterProps) {
  return (
    <footer className="status-footer world-footer" data-morph="status">
      <div className="status-line">
        <span>Snapshot {utcMinute(data.generatedAt)} UTC</span>
        <span title={checkedTooltip}>Checked {utcMinute(data.fetchedAt)} UTC</span>
        <span title={data.sha256}>SHA-256 {data.sha256.slice(0, 12)}</span>
        {!calendarCurrent && <NextWorldEvent data={data} compact />}
        <button type="button" className="chart-refresh world-refresh" disabled={busy || waitUntil !== null} title={refreshTooltip(data, waitUntil)} onClick={onRefresh}>
          {busy ? "Updating…" : "Refresh"}
        </button>
      </div>
      <p className="status-source">{attributionLine(data)}</p>
    </footer>
  );
}
