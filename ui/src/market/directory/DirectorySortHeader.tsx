import { sortButtonTitle, type DirectorySort, type DirectorySortKey } from "./directorySort";
import "./DirectorySortHeader.css";

export interface DirectorySortHeaderProps {
  /** The first column's name. */
  name: string;
  lastLabel: string;
  changeLabel: string;
  sort: DirectorySort;
  onToggle: (key: DirectorySortKey) => void;
  className?: string;
}

const marks = { desc: "↓", asc: "↑", none: "↕" } as const;

/** A market list's column header: the first column's name, then the sort buttons of the last value and the change. */
export function DirectorySortHeader({ name, lastLabel, changeLabel, sort, onToggle, className }: DirectorySortHeaderProps) {
  const button = (key: DirectorySortKey, label: string) => {
    const direction = sort?.key === key ? sort.direction : null;
    const title = sortButtonTitle(label, sort, key);
    return (
      <button
        type="button"
        className={`directory-sort-button${direction ? ` is-${direction}` : ""}`}
        aria-label={title}
        title={title}
        onClick={() => onToggle(key)}
      >
        <span>{label}</span>
        <span className="directory-sort-mark" aria-hidden="true">
          {marks[direction ?? "none"]}
        </span>
      </button>
    );
  };
  return (
    <div className={`directory-sort-header${className ? ` ${className}` : ""}`}>
      <span className="directory-sort-name">{name}</span>
      {button("last", lastLabel)}
      {button("change", changeLabel)}
    </div>
  );
}
