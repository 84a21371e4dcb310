// Texts of the dataset preview: the last close and the change over the dataset.
import { formatFixed, formatNumber } from "../../shared/format";

/** 100 × (last ÷ first − 1); 0 without closes. */
export function closeChange(closes: readonly number[]): number {
  if (closes.length === 0) return 0;
  return 100 * (closes[closes.length - 1] / closes[0] - 1);
}

/** A close in en-US digits: at most 2 decimals from 1000 up, 4 from 1 up, else 8. */
export const closeText = (close: number): string => formatNumber(close, { maxDigits: Math.abs(close) >= 1000 ? 2 : Math.abs(close) >= 1 ? 4 : 8 });

/** "+12.50%", "0.00%", "-3.10%": two decimals, a plus sign above zero. */
export function changeText(change: number): string {
  return `${change > 0 ? "+" : ""}${formatFixed(change, 2)}%`;
}
