// The package as an ES module without top-level await: importing it starts
// compiling the module, and ready (or init()) settles when the calls work.
// A bundler can turn it into CommonJS, an IIFE or ES2020, and a worker that
// imports it listens from its first message on.
import createMorvel from './morvel_wasm.js';
import { attach } from './face.js';

/** Settles when the module is compiled; the calls throw before. */
export const ready = createMorvel().then(attach);
/** ready, as a call. */
export function init() {
  return ready;
}
export { Kind, highlight, markdownItMorvel, style, tokens, version } from './face.js';
