import type { WorldData } from "./worldData";
import { sourcesNotice, updateNotice } from "./worldWorkspace";
import "../market/pairs/pairsViews.css";
import "./world.css";

export interface WorldNoticesProps {
  data: WorldData | null;
  loadError: string | null;
  updateError: string | null;
}

/** A failed update over the copy shown, the sources that did not pass their checks, or the first load under way. */
export function WorldNotices({ data, loadError, updateError }: WorldNoticesProps) {
  const sources = data ? sourcesNotice(data) : null;
  const loading = !data && loadError === null;
  if (!(data && updateError !== null) && sources === null && !loading) return null;
  return (
    <div className="world-notices">
      {data && updateError !== null && (
        <p className="world-notice is-update" role="status">
          {updateNotice(data, updateError)}
        </p>
      )}
      {sources !== null && (
        <p className="world-notice is-sources" role="status">
          {sources}
        </p>
      )}
      {loading && (
        <p className="world-notice is-loading" role="status">
          <span className="spinner" aria-hidden="true" />
          Loading world data…
        </p>
      )}
    </div>
  );
}
