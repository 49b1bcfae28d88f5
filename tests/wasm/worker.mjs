// A module worker on the form without top-level await: it listens from its
// first message on, the module compiled meanwhile.
import { highlight, init } from './node_modules/morvel/init.js';

self.onmessage = async (event) => {
  await init();
  self.postMessage(highlight(event.data, { fragment: true }));
};
