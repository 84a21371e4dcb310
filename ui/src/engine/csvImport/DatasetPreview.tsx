import { useEffect, useState } from "react";
import { EquityChart } from "../chart/EquityChart";
import { engineCommands, type DatasetCloses, type DatasetManifest } from "../../api/engineCommands";
import { isoDay } from "../engineDays";
import { groupedNumber } from "../runFormat";
import { intervalName } from "../runLimits";
import { failureText } from "../view/fileText";
import { changeText, closeChange, closeText } from "./previewModel";

export interface DatasetPreviewProps {
  dataset: DatasetManifest;
  ready: boolean;
  hint: string;
}

interface Loaded {
  id: string;
  closes: DatasetCloses | null;
  error: string | null;
}

/** The chosen dataset's closing prices while no backtest result is shown. */
export function DatasetPreview({ dataset, ready, hint }: DatasetPreviewProps) {
  const [loaded, setLoaded] = useState<Loaded>({ id: dataset.id, closes: null, error: null });
  useEffect(() => {
    let live = true;
    setLoaded({ id: dataset.id, closes: null, error: null });
    engineCommands.closes(dataset.id).then(
      (closes) => live && setLoaded({ id: dataset.id, closes, error: null }),
      (reason) => live && setLoaded({ id: dataset.id, closes: null, error: failureText(reason) }),
    );
    return () => {
      live = false;
    };
  }, [dataset.id]);

  const current = loaded.id === dataset.id ? loaded : { closes: null, error: null };
  const closes = current.closes?.closes ?? [];
  const change = closeChange(closes);
  const spec = dataset.spec;
  return (
    <section className="dataset-preview" aria-label="Dataset preview">
      <h3 className="dp-heading">
        {spec.symbol}{" "}
        <small>
          {intervalName(spec.intervalSeconds)} · {isoDay(dataset.firstTimestamp)} → {isoDay(dataset.lastTimestamp)}
        </small>
      </h3>
      {closes.length > 0 && (
        <p className="dp-line">
          <b>
            {closeText(closes[closes.length - 1])} {spec.quoteCurrency}
          </b>{" "}
          <span className={change >= 0 ? "is-gain" : "is-loss"}>{changeText(change)}</span> over {groupedNumber(dataset.rows)}{" "}
          candles
        </p>
      )}
      <p className={`preview-cta${ready ? " is-ready" : ""}`}>{hint}</p>
      {current.error && (
        <p className="csv-run-error" role="alert">
          {current.error}
        </p>
      )}
      {current.closes && (
        <EquityChart
          name="Price chart"
          seriesLabel="Close"
          timestamps={current.closes.timestamps}
          equity={current.closes.closes}
          benchmark={null}
          drawdown={null}
          trades={[]}
          currency={spec.quoteCurrency}
          firstTradableBar={0}
        />
      )}
    </section>
  );
}
