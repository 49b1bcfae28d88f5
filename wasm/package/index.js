// The package as an ES module that is ready once imported: the module, the
// .wasm inside it, compiled by its top-level await; nothing is fetched.
// For a form without top-level await (older bundler targets, CommonJS, a
// worker that must listen at once), see init.js and index.cjs.
import createMorvel from './morvel_wasm.js';
import { attach } from './face.js';

attach(await createMorvel());

/** Settled: this entry is ready once imported. */
export const ready = Promise.resolve();
/** The same promise, as the other entries give it. */
export function init() {
  return ready;
}
export { Kind, highlight, markdownItMorvel, style, tokens, version } from './face.js';
