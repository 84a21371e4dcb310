import { openSession } from "../canvas/session/sessions";
import type { GraphDocument } from "../shared/graphDocument";
import type { ExplorerStore } from "../explorer/explorerStore";
import { mergeTranslatedGraph } from "../mql5/mergeTranslatedGraph";
import type { AppStore } from "./appStore";
import { createEnvironment, showStrategy } from "./aiHost";

/** A new environment holding the translated graph; a failure rejects to the dialog and nothing is rolled back. */
export async function buildFromMql5(app: AppStore, explorer: ExplorerStore, name: string, translated: GraphDocument) {
  const item = await createEnvironment(explorer, name);
  const session = await openSession(item.id);
  const current = session.getSnapshot().graph;
  session.apply({ ...current, ...mergeTranslatedGraph(translated, current, () => crypto.randomUUID()) });
  showStrategy(app);
}
