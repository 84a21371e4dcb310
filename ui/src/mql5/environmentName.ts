// The name of the environment built from a translation.
//   environmentName("my:robot 2.mq5")   // "my robot 2 from MQL5"
//   environmentName(null)               // "Expert Advisor from MQL5"

const MAX_BASE_UNITS = 60;
// Characters a file name may not hold, and the control characters.
const NOT_IN_NAMES = /[\\/:*?"<>|\u0000-\u001f]/g;

const withoutExtension = (fileName: string) => {
  const dot = fileName.lastIndexOf(".");
  return dot < 0 ? fileName : fileName.slice(0, dot);
};

/** The first `units` UTF-16 code units, without the first half of a pair the cut would split. */
function cutUnits(text: string, units: number): string {
  const cut = text.slice(0, units);
  const last = cut.charCodeAt(cut.length - 1);
  return cut.length === units && last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/** The opened file's name (null for pasted text), cleaned and cut to 60 units, then " from MQL5". */
export function environmentName(fileName: string | null): string {
  const cleaned = withoutExtension(fileName ?? "").replace(NOT_IN_NAMES, " ").replace(/\s+/g, " ").trim();
  return `${cutUnits(cleaned || "Expert Advisor", MAX_BASE_UNITS)} from MQL5`;
}
