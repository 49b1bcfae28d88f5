// The package for require(): the face in CommonJS (face.cjs, made from
// face.js when the package is packed) and the module loaded by import(),
// which CommonJS may call; ready (or init()) settles when the calls work.
'use strict';

const face = require('./face.cjs');

const ready = import('./morvel_wasm.js').then((module) => module.default()).then(face.attach);

module.exports = {
  Kind: face.Kind,
  highlight: face.highlight,
  markdownItMorvel: face.markdownItMorvel,
  style: face.style,
  tokens: face.tokens,
  version: face.version,
  ready,
  init: () => ready,
};
