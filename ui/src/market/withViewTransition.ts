/** The frame's name for the morph transition. */
export { morph as withViewTransition } from "./morph";
