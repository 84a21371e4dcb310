import { ChartMenu, ChartMenuItem } from "./ChartMenu";
import { drawingKinds, drawingLabel, type DrawingStateModel } from "./chartDrawings";

export interface DrawMenuProps {
  drawings: DrawingStateModel;
}

/** The drawing tools of the pair and the removal of all its drawings. */
export function DrawMenu({ drawings }: DrawMenuProps) {
  const { tool, list } = drawings.get();
  const label = tool ? `Drawing ${drawingLabel(tool).toLowerCase()}` : list.length > 0 ? `Draw ${list.length}` : "Draw";
  return (
    <ChartMenu
      label={label}
      title="Horizontal lines, trend lines, rectangles and Fibonacci retracements, kept for this pair"
      name="Draw"
      on={tool !== null}
      content={(close) => (
        <>
          {drawingKinds.map((k) => (
            <ChartMenuItem
              key={k.kind}
              label={k.label}
              hint={k.hint}
              on={tool === k.kind}
              checked={tool === k.kind}
              onClick={() => {
                drawings.choose(tool === k.kind ? null : k.kind);
                close();
              }}
            />
          ))}
          {list.length > 0 && (
            <ChartMenuItem
              label="Take away every drawing"
              hint={`${list.length} on this pair`}
              onClick={() => {
                drawings.clear();
                close();
              }}
            />
          )}
          <p className="chart-menu-note">Drawings stay with the pair in every interval. Click one to select it, then Delete takes it away.</p>
        </>
      )}
    />
  );
}
