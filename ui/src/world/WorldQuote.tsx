import { directionOf } from "../market/marketFormat";
import type { WorldSeries, WorldSource } from "./worldData";
import { formatWorldValue, worldDateText } from "./worldDataModel";
import { previousLine, publisherName, yearLine } from "./worldViewText";
import "./world.css";

/** The header of a series: its title, where it comes from, its last value and how that compares. */
export function WorldQuote({ series, source }: { series: WorldSeries; source: WorldSource | null }) {
  const f = series.figures;
  const previous = previousLine(series);
  const year = yearLine(series);
  return (
    <div className="quote-header world-quote" data-morph="quote">
      <div className="quote-identity">
        <h2 className="quote-symbol">{series.title}</h2>
        <div className="quote-name">
          {series.region} · {series.unit} · {publisherName(series, source)}
        </div>
      </div>
      <div className="quote-price">
        <span className={`quote-price-value is-${directionOf(f.change)}`}>{formatWorldValue(f.last.value)}</span>
        <span className="quote-currency">{worldDateText(f.last.time, series.frequency)}</span>
      </div>
      {(previous || year) && (
        <div className="quote-changes">
          {previous && <span className={`is-${previous.tone}`}>{previous.text}</span>}
          {year && <span className={`is-${year.tone}`}>{year.text}</span>}
        </div>
      )}
    </div>
  );
}
