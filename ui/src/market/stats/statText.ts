import { formatNumber, isShown, MISSING, signMark } from "../../shared/format";

/** A short signed percent: "+1.5%", "−0.25%", "0%" (at most two fraction digits). */
export function signedPctShort(v: number | null | undefined): string {
  if (!isShown(v)) return MISSING;
  return `${signMark(v)}${formatNumber(Math.abs(v), { maxDigits: 2 })}%`;
}
