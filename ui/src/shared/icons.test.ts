import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { ChartIcon, DatabaseIcon, FunctionIcon, WarningIcon, categoryIcon } from "./icons";

describe("icons", () => {
  it("draw with the current colour and let the caller's attributes win", () => {
    const svg = renderToStaticMarkup(createElement(WarningIcon, { className: "diagnostic-icon", width: 20 }));
    expect(svg).toBe(
      '<svg width="20" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" stroke-width="1.4" ' +
        'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" class="diagnostic-icon">' +
        '<path d="m8 2 6.1 11H1.9L8 2Z"></path><path d="M8 6v3M8 11h.01"></path></svg>',
    );
  });

  it.each([
    ["data", DatabaseIcon],
    ["indicator", ChartIcon],
    ["logic", FunctionIcon],
  ])("category %s takes its glyph", (category, icon) => expect(categoryIcon(category)).toBe(icon));
});
