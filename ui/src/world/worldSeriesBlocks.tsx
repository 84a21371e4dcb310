// The four blocks of a World series beside its chart: its figures, its source, its recent changes
// and its latest values.
import type { ReactNode } from "react";
import { directionOf } from "../market/marketFormat";
import { FigureList } from "../market/stats/FigureList";
import { MiniColumns } from "../market/widgets/MiniCharts";
import { utcMinute } from "../shared/format";
import type { WorldSeries, WorldSource } from "./worldData";
import { formatWorldChange, formatWorldValue, worldDateText } from "./worldDataModel";
import { WorldStatusBadge } from "./WorldStatusBadge";
import { pointText, seriesChanges, seriesValueRows } from "./worldViewText";
import "./world.css";

export type WorldBlockId = "figures" | "source" | "changes" | "values";

export interface WorldBlock {
  id: WorldBlockId;
  title: string;
  className: string;
  aside?: ReactNode;
  body: ReactNode;
}

function figuresBody(series: WorldSeries): ReactNode {
  const f = series.figures;
  const rows = [
    { label: "Last", value: pointText(f.last, series) },
    { label: "Previous", value: pointText(f.previous, series) },
    { label: "A year earlier", value: pointText(f.yearAgo, series) },
    { label: "Highest", value: pointText(f.high, series) },
    { label: "Lowest", value: pointText(f.low, series) },
    { label: "First value", value: pointText(f.first, series) },
  ];
  return <FigureList rows={rows} />;
}

const revisesNote = (revises: boolean) =>
  revises ? "This publisher revises earlier values, so past numbers can change." : "This publisher does not revise published values.";
const periodNote = "The date is the period the value measures, not the day it was published.";

function sourceBody(series: WorldSeries, source: WorldSource | null): ReactNode {
  const note = `${revisesNote(series.revises)} ${periodNote}`;
  if (!source) return <p className="stat-note">{note}</p>;
  const rows = [
    { label: "Publisher", value: source.name },
    { label: "Licence", value: source.license },
    { label: "Status", value: <WorldStatusBadge source={source} /> },
    { label: "Checked", value: `${utcMinute(source.checkedAt)} UTC` },
  ];
  return (
    <>
      <FigureList rows={rows} />
      <p className="stat-note world-source-note">{`${source.citation}. ${note}`}</p>
    </>
  );
}

function changesBlock(series: WorldSeries): Pick<WorldBlock, "aside" | "body"> {
  const changes = seriesChanges(series);
  const n = changes.length;
  if (n === 0) return { body: <p className="stat-note">This series has a single value so far.</p> };
  const date = (time: number) => worldDateText(time, series.frequency);
  const bars = changes.map((c) => ({
    value: c.change,
    tone: directionOf(c.change),
    title: `${date(c.time)}: ${formatWorldChange(c.change, series.figures.inPoints)}`,
  }));
  return {
    aside: `Last ${n}, each against the value before it`,
    body: <MiniColumns bars={bars} axis={[date(changes[0].time), undefined, date(changes[n - 1].time)]} label={`${series.title}, the last ${n} changes`} marked={n - 1} />,
  };
}

function valuesBody(series: WorldSeries): ReactNode {
  const rows = seriesValueRows(series);
  return (
    <div className="world-values">
      <table>
        <tbody>
          {rows.map((row) => (
            <tr key={row.time}>
              <th scope="row">{worldDateText(row.time, series.frequency)}</th>
              <td>{formatWorldValue(row.value)}</td>
              <td className={row.change === null ? undefined : `is-${directionOf(row.change)}`}>
                {row.change === null ? "" : formatWorldChange(row.change, series.figures.inPoints)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** Figures, Source, Changes and Values of the series. */
export function worldSeriesBlocks(series: WorldSeries, source: WorldSource | null): WorldBlock[] {
  return [
    { id: "figures", title: "Figures", className: "world-figures", body: figuresBody(series) },
    { id: "source", title: "Source", className: "world-source", body: sourceBody(series, source) },
    { id: "changes", title: "Changes", className: "world-changes", ...changesBlock(series) },
    { id: "values", title: "Values", className: "world-values-block", aside: "Newest first", body: valuesBody(series) },
  ];
}
