// The tool executor's argument readers and its refusal type. Each reader fails with the refusal the
// AI client reads, naming the argument.
//
//   const args = toolArgs(request.params);
//   const name = requiredText(args, "name");   // trimmed, or ToolError `Argument "name" is required.`

/** A tool's own refusal: its message reaches the AI client unchanged. */
export class ToolError extends Error {}

/** The text of a failure: an error's message, a command's rejected text, else "The tool failed.". */
export function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return typeof reason === "string" ? reason : "The tool failed.";
}

export type ToolArgs = Record<string, unknown>;

export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/** The call's arguments: its params when they are an object, else none. */
export const toolArgs = (params: unknown): ToolArgs => (isObject(params) ? params : {});

/** A string that is not empty once trimmed; answers the trimmed text. */
export function requiredText(args: ToolArgs, name: string): string {
  const v = args[name];
  if (typeof v !== "string" || v.trim() === "") throw new ToolError(`Argument "${name}" is required.`);
  return v.trim();
}

/** A finite number, or undefined when absent or null. */
export function optionalNumber(args: ToolArgs, name: string): number | undefined {
  const v = args[name];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== "number" || !Number.isFinite(v)) throw new ToolError(`Argument "${name}" must be a finite number.`);
  return v;
}

/** An object (not an array); absent or null reads as an empty one. */
export function optionalObject(args: ToolArgs, name: string): Record<string, unknown> {
  const v = args[name];
  if (v === undefined || v === null) return {};
  if (!isObject(v)) throw new ToolError(`Argument "${name}" must be an object.`);
  return v;
}
