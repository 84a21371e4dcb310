import { useEffect, useRef, useState } from "react";
import markUrl from "../../assets/velmar-icon-master.png";
import { createMarkRenderer, type MarkRenderer } from "./markRenderer";
import { startupFrame, startupMode, type StartupMode } from "./startupFrame";
import "./StartupMark.css";

function initialMode(): StartupMode {
  const reducedMotion = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
  return startupMode({ reducedMotion, webgl2: typeof WebGL2RenderingContext !== "undefined" });
}

/** Removes the host document's still mark, which covers this one until this one's first frame. */
function releaseDocumentMark() {
  document.querySelector(".startup-mark-document")?.remove();
}

async function decodedMark(): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = markUrl;
  await image.decode();
  return image;
}

/** The product's mark over the whole window for the first one and a half seconds. */
export function StartupMark({ onDone }: { onDone: () => void }) {
  const [mode, setMode] = useState(initialMode);
  const cover = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const done = useRef(onDone);
  done.current = onDone;
  const end = useRef(() => {});

  useEffect(() => {
    let ended = false;
    let gone = false;
    let frame = 0;
    let renderer: MarkRenderer | null = null;
    end.current = () => {
      if (ended) return;
      ended = true;
      releaseDocumentMark();
      done.current();
    };
    const finish = () => end.current();
    if (mode === "skip") {
      finish();
      return;
    }
    const gl =
      mode === "animated"
        ? canvas.current?.getContext("webgl2", { alpha: true, premultipliedAlpha: true, antialias: false })
        : null;
    if (mode === "animated" && !gl) {
      setMode("static");
      return;
    }
    window.addEventListener("keydown", finish, true);
    decodedMark().then((image) => {
      if (gone) return;
      if (gl) {
        try {
          renderer = createMarkRenderer(gl, image);
        } catch {
          setMode("static");
          return;
        }
      }
      let origin: number | null = null;
      const step = (now: number) => {
        if (origin === null) {
          origin = now;
          releaseDocumentMark();
        }
        const f = startupFrame(now - origin);
        if (cover.current) cover.current.style.opacity = String(f.opacity);
        renderer?.draw(f.sweep);
        if (f.done) finish();
        else frame = requestAnimationFrame(step);
      };
      frame = requestAnimationFrame(step);
    }, finish);
    return () => {
      gone = true;
      cancelAnimationFrame(frame);
      window.removeEventListener("keydown", finish, true);
      renderer?.dispose();
    };
  }, [mode]);

  if (mode === "skip") return null;
  return (
    <div className="startup-mark" aria-hidden="true" ref={cover} onPointerDown={() => end.current()}>
      {mode === "animated" ? (
        <canvas key="animated" className="startup-mark-image" ref={canvas} />
      ) : (
        <img key="static" className="startup-mark-image" src={markUrl} alt="" />
      )}
    </div>
  );
}
