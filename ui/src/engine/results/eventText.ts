// How a run behaved around announced economic events: the texts of the events card, which trades
// were open at which event, and the event list of a tooltip.
import { defaultEventWindow } from "../runLimits";
import type { EventContext, ListedEvent } from "../runReport";
import { counted, dayDate, shortHash, signed, twoDecimal, utcMinuteText, windowText } from "./resultFormat";

export const EVENTS_TITLE = "Around announced events";
export const EVENT_KINDS_NOTE = "FOMC statements, US CPI and jobs releases";

/** Whether a calendar was read: the context is covered or not covered. */
export const hasCalendar = (ctx: EventContext): boolean => ctx.status === "covered" || ctx.status === "not_covered";

export const eventWindowOf = (ctx: EventContext) => ctx.window ?? defaultEventWindow;

/** The title and paragraphs of the events card for the context's status. */
export function announcedEventsText(ctx: EventContext, currency: string): { title: string; lines: string[] } {
  const title = EVENTS_TITLE;
  if (ctx.status === "not_covered") {
    return {
      title,
      lines: [
        `The saved World data calendar lists every announced event from ${dayDate(ctx.coveredFrom)} to ${dayDate(ctx.coveredTo)}. This run trades from ${dayDate(ctx.fromTime)} to ${dayDate(ctx.toTime)}, so it says nothing about events for this run.`,
        "Refresh World data in Market for newer dates, or run on data inside that span.",
      ],
    };
  }
  if (ctx.status !== "covered") {
    return {
      title,
      lines: [
        "No World data snapshot with announced events is saved on this PC. Open World data in Market to download it, then run again.",
      ],
    };
  }
  const lines: string[] = [];
  const events = ctx.events ?? 0;
  if (events === 0) {
    lines.push("No announced event fell inside the candles of this run.");
  } else {
    const kinds = (ctx.kinds ?? []).map((k) => `${k.count} ${k.label}${k.count === 1 ? "" : "s"}`).join(", ");
    lines.push(`${counted(events, "announced event")} fell inside this run: ${kinds}.`);
    const exposed = ctx.exposed;
    if (exposed && exposed.trades + exposed.otherTrades > 0) {
      const pnl = (v: number) => signed(v, ` ${currency}`);
      lines.push(
        `${counted(exposed.trades, "trade")} of ${exposed.trades + exposed.otherTrades} held a position at the moment of one of them, with a net result of ${pnl(exposed.netPnl)}. The other ${counted(exposed.otherTrades, "trade")} made ${pnl(exposed.otherNetPnl)}.`,
      );
    }
  }
  const near = ctx.withoutEntriesNear;
  if (near) {
    const window = windowText(eventWindowOf(ctx));
    if (near.skippedSignals === 0) {
      lines.push(`No entry would have filled from ${window} an event, so skipping them changes nothing.`);
    } else {
      const outcome =
        near.effect === "none"
          ? "changes no result"
          : near.effect === "helped"
            ? `costs ${twoDecimal(near.returnContributionPp)} pp of return`
            : `adds ${twoDecimal(-near.returnContributionPp)} pp of return`;
      lines.push(
        `Skipping entries that would fill from ${window} an event skips ${counted(near.skippedSignals, "entry signal")} and ${outcome}.`,
      );
    }
  }
  return { title, lines };
}

/** The note beside the card's heading. */
export const eventsHeadingNote = (ctx: EventContext): string => `${EVENT_KINDS_NOTE} \u00b7 ${windowText(eventWindowOf(ctx))}`;

/** Where the calendar came from; `hash` is the digest as it is to be shown. */
export function calendarSourceText(ctx: EventContext, hash: string): string {
  return `Calendar from ${ctx.source ?? ""}, snapshot of ${dayDate(ctx.generatedAt)}, SHA-256 ${hash}. Only times announced before each event are used.`;
}

/** The card's calendar line, with the first 16 digits of the snapshot digest. */
export const calendarLine = (ctx: EventContext): string =>
  `${calendarSourceText(ctx, shortHash(ctx.snapshotSha256))} It describes this data, not the future.`;

/** For a covered context, each trade open at an event and those events; empty otherwise. */
export function tradeEventsByTrade(ctx: EventContext | null | undefined): Map<number, ListedEvent[]> {
  const byTrade = new Map<number, ListedEvent[]>();
  if (!ctx || ctx.status !== "covered") return byTrade;
  const list = ctx.list ?? [];
  const at = ctx.tradesAtEvents ?? [];
  at.forEach((trade, r) => {
    const events = (ctx.tradeEvents?.[r] ?? []).filter((j) => Number.isInteger(j) && j >= 0 && j < list.length).map((j) => list[j]);
    byTrade.set(trade, events);
  });
  return byTrade;
}

/** Each event's label and UTC minute, joined by ", ", or "An announced event". */
export function eventListText(events: ListedEvent[]): string {
  if (events.length === 0) return "An announced event";
  return events.map((e) => `${e.label} ${utcMinuteText(e.time)}`).join(", ");
}

/** "{n} entry signal skipped" or "{n} entry signals skipped". */
export const skippedNote = (skipped: number): string => `${counted(skipped, "entry signal")} skipped`;
