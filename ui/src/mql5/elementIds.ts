// Element ids by which the code pane and the piece list scroll each other into view.
export const lineId = (line: number) => `mql5-line-${line}`;
export const pieceId = (index: number) => `mql5-piece-${index}`;
