// A narrow window gives the market list a narrower column of the terminal's frame.
import { splitTracks, type TerminalFrameProps } from "../themeFrames";

const LIST = "dir";

/** The frame's areas variable back as rows of cells: "\"a b\" \"c d\"" gives [["a", "b"], ["c", "d"]]. */
const areaRows = (areas: string): string[][] => [...areas.matchAll(/"([^"]*)"/g)].map((m) => m[1].split(/\s+/).filter(Boolean));

/** The props with the column that holds the list in every row of it sized by `track`; unchanged when the list lies in a row or there is no frame. */
export function withListTrack(props: TerminalFrameProps, track: string): TerminalFrameProps {
  const columns = props.style["--frame-columns"];
  const areas = props.style["--frame-areas"];
  if (columns === undefined || areas === undefined) return props;
  const rows = areaRows(areas);
  const tracks = splitTracks(columns);
  const bodyRow = rows.find((r) => r.includes("body"));
  const at = bodyRow?.indexOf(LIST) ?? -1;
  if (at < 0 || rows.some((r) => r.length !== tracks.length || (r.includes(LIST) && r[at] !== LIST))) return props;
  return { ...props, style: { ...props.style, "--frame-columns": tracks.toSpliced(at, 1, track).join(" ") } };
}
