/** Unix milliseconds of 00:00 UTC of a YYYY-MM-DD day; NaN when the text is no such date-time. */
export function utcDateStart(day: string): number {
  return Date.parse(`${day}T00:00:00Z`);
}
