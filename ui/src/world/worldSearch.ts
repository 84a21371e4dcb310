// The World data directory's search: accents and case ignored, Spanish words turned into the
// English ones the series use, filler words dropped, and each remaining word matched as the start
// of a word of the series.
//
//   prepareWorldQuery("Precio de los huevos")   // "eggs"
//   matchesWorldQuery(series, "EEUU inflación")  // united, states and inflation each start a word
import type { WorldSeries } from "./worldData";

/** Spanish word or phrase, English replacement; applied in this order, each on the result of the ones before. */
export const worldSynonyms: readonly (readonly [string, string])[] = [
  ["nafta", "gasoline"],
  ["gasolina", "gasoline"],
  ["huevos", "eggs"],
  ["huevo", "eggs"],
  ["cafe", "coffee"],
  ["pan", "bread"],
  ["leche", "milk"],
  ["carne", "beef"],
  ["bananas", "bananas"],
  ["banana", "bananas"],
  ["electricidad", "electricity"],
  ["luz", "electricity"],
  ["inflacion", "inflation"],
  ["desempleo", "unemployment"],
  ["empleo", "employment"],
  ["tasa", "rate"],
  ["tasas", "rate"],
  ["dolar", "dollar"],
  ["euro", "euro"],
  ["crecimiento", "growth"],
  ["pbi", "gdp"],
  ["argentina", "argentina"],
  ["brasil", "brazil"],
  ["mexico", "mexico"],
  ["alemania", "germany"],
  ["japon", "japan"],
  ["china", "china"],
  ["estados unidos", "united states"],
  ["eeuu", "united states"],
  ["zimbabue", "zimbabwe"],
  ["turquia", "turkiye"],
  ["sudafrica", "south africa"],
  ["reino unido", "united kingdom"],
  ["india", "india"],
  ["corea", "korea"],
  ["nigeria", "nigeria"],
  ["cambio", "exchange"],
  ["francia", "france"],
  ["italia", "italy"],
  ["espana", "spain"],
  ["canada", "canada"],
  ["australia", "australia"],
  ["chile", "chile"],
  ["colombia", "colombia"],
  ["peru", "peru"],
  ["uruguay", "uruguay"],
  ["egipto", "egypt"],
  ["vietnam", "viet"],
  ["rusia", "russian"],
  ["indonesia", "indonesia"],
  ["arabia", "saudi"],
  ["grecia", "greece"],
  ["irlanda", "ireland"],
  ["polonia", "poland"],
  ["paises bajos", "netherlands"],
  ["holanda", "netherlands"],
  ["zona euro", "euro area"],
  ["gasoil", "diesel"],
  ["diesel", "diesel"],
  ["temperatura", "temperature"],
  ["clima", "climate"],
  ["calentamiento", "temperature"],
  ["bonos", "treasury"],
  ["tesoro", "treasury"],
  ["rendimiento", "yield"],
  ["energia", "energy"],
  ["combustible", "gasoline"],
  ["lectores", "wikipedia"],
  ["atencion", "attention"],
  ["oro", "gold"],
  ["inteligencia", "intelligence"],
  ["recesion", "recession"],
  ["crisis", "crash"],
  ["deuda", "debt"],
  ["petroleo", "crude"],
  ["crudo", "crude"],
  ["reservas", "stocks"],
  ["produccion", "production"],
  ["almacenamiento", "storage"],
  ["terremotos", "earthquakes"],
  ["terremoto", "earthquakes"],
  ["sismos", "earthquakes"],
  ["sismo", "earthquakes"],
  ["naturaleza", "nature"],
  ["carbono", "carbon"],
  ["alquiler", "rent"],
  ["alquileres", "rent"],
  ["autos", "cars"],
  ["usados", "used"],
  ["pasajes", "airline"],
  ["vuelos", "airline"],
  ["pollo", "chicken"],
  ["panceta", "bacon"],
  ["tocino", "bacon"],
  ["queso", "cheese"],
  ["papas", "potatoes"],
  ["papa", "potatoes"],
  ["tomates", "tomatoes"],
  ["tomate", "tomatoes"],
  ["azucar", "sugar"],
  ["naranjas", "oranges"],
  ["naranja", "oranges"],
  ["yen", "yen"],
  ["yuan", "yuan"],
  ["reales", "reais"],
  ["rupias", "rupees"],
  ["aranceles", "tariff"],
  ["arancel", "tariff"],
  ["despidos", "layoff"],
  ["interes", "interest"],
  ["britanico", "united kingdom"],
  ["libra", "sterling"],
  ["libras", "sterling"],
  ["franco", "franc"],
  ["francos", "franc"],
  ["lira", "lira"],
  ["rand", "rand"],
];

/** Query words that say nothing about a series. */
export const worldStopWords: ReadonlySet<string> = new Set(["de", "del", "la", "el", "los", "las", "en", "y", "precio", "precios", "the", "of", "price", "prices"]);

/** Decomposed, without combining accents, lower case, white space runs as one space, trimmed: Inflación gives inflacion. */
export function normalizeWorldText(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/\s+/g, " ")
    .trim();
}

// A key matches where neither side touches a letter, a digit or an underscore.
const wordChar = "[\\p{L}\\p{Nd}_]";
const synonymPatterns = worldSynonyms.map(([key, value]) => [new RegExp(`(?<!${wordChar})${key}(?!${wordChar})`, "gu"), value] as const);

/** The query's words after the synonyms and without stop words, joined by single spaces. */
export function prepareWorldQuery(query: string): string {
  let text = normalizeWorldText(query);
  for (const [pattern, value] of synonymPatterns) text = text.replace(pattern, value);
  return text
    .split(" ")
    .filter((word) => word !== "" && !worldStopWords.has(word))
    .join(" ");
}

type Searchable = Pick<WorldSeries, "title" | "region" | "topic" | "unit">;

/** The words of the series' title, region, topic and unit, split at spaces, commas and parentheses. */
export function worldSeriesWords(series: Searchable): string[] {
  const text = normalizeWorldText([series.title, series.region, series.topic, series.unit].join(" "));
  return text.split(/[ ,()]+/).filter((word) => word !== "");
}

// The directory asks with one query for every series: the query is prepared once, the words once a series.
let lastQuery: { text: string; words: string[] } | null = null;
const seriesWords = new WeakMap<Searchable, string[]>();

function queryWords(query: string): string[] {
  if (lastQuery?.text !== query) {
    const prepared = prepareWorldQuery(query);
    lastQuery = { text: query, words: prepared === "" ? [] : prepared.split(" ") };
  }
  return lastQuery.words;
}

/** Every word of the prepared query begins a word of the series; an empty prepared query matches every series. */
export function matchesWorldQuery(series: Searchable, query: string): boolean {
  const wanted = queryWords(query);
  if (wanted.length === 0) return true;
  const words = seriesWords.get(series) ?? worldSeriesWords(series);
  seriesWords.set(series, words);
  return wanted.every((q) => words.some((w) => w.startsWith(q)));
}
