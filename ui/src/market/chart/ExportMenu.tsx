import { useState, type RefObject } from "react";
import { engineCommands } from "../../api/engineCommands";
import { rejectionText } from "../../shell/ipc/transport";
import { ChartMenu, ChartMenuItem } from "./ChartMenu";
import { chartPicture } from "./chartPicture";

export interface ExportMenuProps {
  svg: RefObject<SVGSVGElement | null>;
  caption: string;
  /** Saves the candles on screen and answers the written file's path; charts without a pair have none. */
  saveCandles?: () => Promise<string>;
}

interface Status {
  text: string;
  error: boolean;
  path?: string;
}

const messageOf = (reason: unknown): string => (reason instanceof Error ? reason.message : rejectionText(reason));

/** Copies the chart as a picture, or saves its candles as CSV and shows the file in its folder. */
export function ExportMenu({ svg, caption, saveCandles }: ExportMenuProps) {
  const [status, setStatus] = useState<Status | null>(null);

  async function copyPicture() {
    const element = svg.current;
    if (!element || !element.isConnected) {
      setStatus({ text: "Could not copy the picture: The chart is not on screen.", error: true });
      return;
    }
    try {
      const png = await chartPicture(element, caption);
      await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
      setStatus({ text: "Picture copied. Paste it anywhere.", error: false });
    } catch (reason) {
      setStatus({ text: `Could not copy the picture: ${messageOf(reason)}`, error: true });
    }
  }

  async function save(saver: () => Promise<string>) {
    try {
      const path = await saver();
      setStatus({ text: `Saved to ${path}`, error: false, path });
    } catch (reason) {
      setStatus({ text: `Could not save the candles: ${rejectionText(reason)}`, error: true });
    }
  }

  return (
    <ChartMenu
      label="Export"
      title="Copy the chart as a picture, or save the candles on screen"
      name="Export"
      content={() => (
        <>
          <ChartMenuItem label="Copy picture" hint="The chart as you see it, with its name" onClick={() => void copyPicture()} />
          {saveCandles && <ChartMenuItem label="Save candles as CSV" hint="The candles on screen, times in UTC" onClick={() => void save(saveCandles)} />}
          {status && (
            <p className={status.error ? "chart-menu-error" : "chart-menu-note"} role="status">
              {status.text}
            </p>
          )}
          {status?.path && (
            <button type="button" className="chart-tool" onClick={() => void engineCommands.revealReport(status.path!).catch(() => {})}>
              Show in folder
            </button>
          )}
        </>
      )}
    />
  );
}
