import { useEffect, useMemo, useRef, useState } from "react";
import { PlusIcon, SearchIcon } from "../shared/icons";
import { useAnchoredPopup } from "../shared/useAnchoredPopup";
import type { CanvasCatalog } from "./catalogView";
import { librarySections } from "./nodeLibrary";

export interface NodeLibraryProps {
  catalog: CanvasCatalog;
  onAdd: (kind: string) => void;
}

/** The "Add node" button and its popover of node kinds by category. */
export function NodeLibrary({ catalog, onAdd }: NodeLibraryProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const button = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const sections = useMemo(() => (open ? librarySections(catalog, search) : []), [catalog, search, open]);
  // In the top layer, under the button and inside the window: above the Engine panel, never cut by it.
  useAnchoredPopup(button, popover, open);

  useEffect(() => {
    if (!open) return;
    field.current?.focus();
    const outside = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (!button.current?.contains(target) && !popover.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside, true);
    return () => document.removeEventListener("pointerdown", outside, true);
  }, [open]);

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };

  return (
    <div className="node-library">
      <button
        ref={button}
        type="button"
        className="canvas-tool is-primary"
        aria-expanded={open}
        onClick={() => {
          setSearch("");
          setOpen((o) => !o);
        }}
      >
        <PlusIcon />
        Add node
      </button>
      {open && (
        <div
          ref={popover}
          className="node-library-popover"
          role="dialog"
          aria-label="Node library"
          {...{ popover: "manual" }}
          onKeyDown={(e) => {
            if (e.key !== "Escape") return;
            e.stopPropagation();
            close();
          }}
        >
          <label className="node-library-search">
            <SearchIcon />
            <input ref={field} type="search" placeholder="Find a node…" aria-label="Find a node…" value={search} onChange={(e) => setSearch(e.target.value)} />
          </label>
          <div className="node-library-list">
            {sections.length === 0 && <p className="node-library-empty">No matching nodes.</p>}
            {sections.map(({ category, blocks }) => (
              <section key={category.id} className="node-library-section" aria-label={category.label}>
                <h3>{category.label}</h3>
                {blocks.map((block) => (
                  <div key={block.group ?? ""} className="node-library-block">
                    {block.group !== null && <h4>{block.group}</h4>}
                    {block.entries.map((entry) => (
                      <button
                        key={entry.kind}
                        type="button"
                        className={`node-library-entry cat-${entry.category}`}
                        aria-label={`+ ${entry.label}`}
                        onClick={() => {
                          onAdd(entry.kind);
                          close();
                        }}
                      >
                        <span className="node-library-marker" aria-hidden="true" />
                        <span className="node-library-text">
                          <span className="node-library-label">{entry.label}</span>
                          <span className="node-library-note">{entry.executable ? "Official definition" : "Non-executable prototype"}</span>
                        </span>
                        <PlusIcon className="node-library-plus" />
                      </button>
                    ))}
                  </div>
                ))}
              </section>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
