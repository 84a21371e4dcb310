import { useCallback, useState } from "react";
import { nextDirectorySort, readDirectorySort, saveDirectorySort, type DirectorySort, type DirectorySortKey } from "./directorySort";

/** The list's stored sort and a toggle that steps a key through descending, ascending and no sort. */
export function useDirectorySort(storageKey: string): [DirectorySort, (key: DirectorySortKey) => void] {
  const [sort, setSort] = useState<DirectorySort>(() => readDirectorySort(storageKey));
  const toggle = useCallback(
    (key: DirectorySortKey) =>
      setSort((current) => {
        const next = nextDirectorySort(current, key);
        saveDirectorySort(storageKey, next);
        return next;
      }),
    [storageKey],
  );
  return [sort, toggle];
}
