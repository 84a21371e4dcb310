/** The base name, or the first of "base 2", "base 3", … that no sibling has, ignoring case. */
export function uniqueName(base: string, siblings: string[]): string {
  const taken = new Set(siblings.map((s) => s.toLowerCase()));
  if (!taken.has(base.toLowerCase())) return base;
  for (let n = 2; ; n++) {
    const name = `${base} ${n}`;
    if (!taken.has(name.toLowerCase())) return name;
  }
}
