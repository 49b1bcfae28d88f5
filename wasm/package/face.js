// libmorvel in WebAssembly: highlight, tokens and style, as morvel-html5
// writes them, and a markdown-it plugin, over the module that attach is
// given. This file imports nothing and awaits nothing: index.js, init.js
// and the CommonJS entry made from it each load the module their way.

let wasm = null;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

const MODES = { page: 0, fragment: 1, lines: 2 };
const LANGUAGES = { 'c++': 0, cpp: 0, c: 1, text: 2 };
const SCHEMES = { auto: 0, light: 1, dark: 2 };
// The option that each error code names.
const NAMES = {
  [-4]: 'encoding', [-5]: 'title', [-6]: 'idPrefix', [-7]: 'tabSize', [-8]: 'replaceTabs',
  [-10]: 'scope', [-11]: 'lang', [-12]: 'firstLine', [-13]: 'markLines',
};
const MEMORY = -17;
const COMBINATION = -18;

/** What a marked span is, as libmorvel numbers it. */
export const Kind = Object.freeze({
  KEYWORD: 1, COMMENT: 2, STRING: 3, HEADER_NAME: 4, NUMBER: 5, CHAR: 6, DIRECTIVE: 7,
  BAD: 8, CONTROL: 9,
});

/** Gives the face its compiled module; for the package's entries alone. */
export function attach(module) {
  wasm = module;
}

function loaded() {
  if (wasm === null) throw new Error('morvel is not loaded yet: await init() (or ready) first');
}

function bytesOf(code) {
  if (typeof code === 'string') return { bytes: encoder.encode(code), text: true };
  if (code instanceof Uint8Array) return { bytes: code, text: false };
  throw new TypeError('code must be a string or a Uint8Array');
}

// An option as the caller set it on the object itself: what its prototype
// chain holds is no choice of this call.
function own(options, name) {
  return Object.prototype.hasOwnProperty.call(options, name) ? options[name] : undefined;
}

function choice(options, name, kinds, fallback) {
  const value = own(options, name);
  if (value === undefined || value === null) return fallback;
  if (typeof value === 'string' && Object.prototype.hasOwnProperty.call(kinds, value)) {
    return kinds[value];
  }
  throw new RangeError(`${name} must be ${Object.keys(kinds).map((k) => `'${k}'`).join(', ')}`);
}

function number(options, name, most) {
  const value = own(options, name);
  if (value === undefined || value === null) return 0;
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number`);
  if (!Number.isInteger(value) || value < 1 || value > most) {
    throw new RangeError(`${name} must be 1 to ${most}`);
  }
  return value;
}

function flag(options, name) {
  const value = own(options, name);
  if (value === undefined || value === null) return 0;
  if (typeof value !== 'boolean') throw new TypeError(`${name} must be a boolean`);
  return value ? 1 : 0;
}

function text(options, name) {
  const value = own(options, name);
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw new TypeError(`${name} must be a string`);
  // The library reads a C string: a NUL would cut what it checks.
  if (value.includes('\0')) throw new RangeError(`${name} must not hold a NUL character`);
  return value;
}

// Strings and bytes copied into the module's memory for one call, and freed after it.
class Arena {
  constructor() { this.pointers = []; }

  bytes(bytes) {
    const at = wasm._malloc(bytes.length + 1);
    if (at === 0) throw new RangeError('out of memory');
    this.pointers.push(at);
    wasm.HEAPU8.set(bytes, at);
    wasm.HEAPU8[at + bytes.length] = 0;
    return at;
  }

  string(value) { return value === null ? 0 : this.bytes(encoder.encode(value)); }

  words(count) {
    const at = wasm._malloc(4 * Math.max(count, 1));
    if (at === 0) throw new RangeError('out of memory');
    this.pointers.push(at);
    return at;
  }

  free() { for (const at of this.pointers) wasm._free(at); }
}

const KNOWN = new Set(['fragment', 'lines', 'title', 'idPrefix', 'tabSize', 'replaceTabs',
  'scheme', 'scope', 'lang', 'firstLine', 'markLines', 'wrap', 'inlineStyle', 'language',
  'encoding']);

function readOptions(options) {
  if (options === undefined || options === null) options = {};
  if (typeof options !== 'object') throw new TypeError('options must be an object');
  for (const name of Object.keys(options)) {
    if (!KNOWN.has(name)) throw new TypeError(`unknown option ${name}`);
  }
  const fragment = flag(options, 'fragment');
  const lines = flag(options, 'lines');
  if (fragment && lines) throw new RangeError('fragment cannot be used with lines');
  return {
    mode: lines ? MODES.lines : fragment ? MODES.fragment : MODES.page,
    language: choice(options, 'language', LANGUAGES, 0),
    encoding: text(options, 'encoding'),
    title: text(options, 'title'),
    idPrefix: text(options, 'idPrefix'),
    tabSize: number(options, 'tabSize', 16),
    replaceTabs: number(options, 'replaceTabs', 16),
    scheme: choice(options, 'scheme', SCHEMES, 0),
    scope: text(options, 'scope'),
    lang: text(options, 'lang'),
    firstLine: number(options, 'firstLine', 1000000000),
    markLines: text(options, 'markLines'),
    wrap: flag(options, 'wrap'),
    inlineStyle: flag(options, 'inlineStyle'),
  };
}

function fail(code) {
  if (code === MEMORY) throw new RangeError('out of memory');
  if (code === COMBINATION) {
    throw new RangeError('options that do not go together: lines with title, idPrefix, tabSize, '
      + 'firstLine, lang, markLines or wrap; inlineStyle with scheme, firstLine, markLines or '
      + 'wrap; fragment with lang');
  }
  const name = NAMES[code];
  throw new RangeError(name ? `${name} is not valid` : `morvel: error ${code}`);
}

function takeText(arena, call) {
  const out = arena.words(2);
  const code = call(out, out + 4);
  if (code !== 0) fail(code);
  const at = wasm.HEAPU32[out >> 2];
  const length = wasm.HEAPU32[(out >> 2) + 1];
  const result = decoder.decode(wasm.HEAPU8.subarray(at, at + length));
  wasm._morvel_free(at);
  return result;
}

/**
 * The page, fragment or lines of code, the bytes that morvel-html5 writes
 * for the same choices. A string is read as UTF-8 text; a Uint8Array as
 * bytes in options.encoding (by default decided as morvel-html5 does).
 */
export function highlight(code, options) {
  loaded();
  const o = readOptions(options);
  const { bytes, text: isText } = bytesOf(code);
  const arena = new Arena();
  try {
    const s = (value) => arena.string(value);
    // Every choice checked as given, the encoding of a string too.
    const check = wasm._morvel_js_check(o.mode, o.language, s(o.encoding), s(o.title),
      s(o.idPrefix), o.tabSize, o.replaceTabs, o.scheme, s(o.scope), s(o.lang), o.firstLine,
      s(o.markLines), o.wrap, o.inlineStyle);
    if (check !== 0) fail(check);
    const source = arena.bytes(bytes);
    return takeText(arena, (page, length) => wasm._morvel_js_highlight(
      source, bytes.length, o.mode, o.language, s(isText ? 'utf-8' : o.encoding), s(o.title),
      s(o.idPrefix), o.tabSize, o.replaceTabs, o.scheme, s(o.scope), s(o.lang), o.firstLine,
      s(o.markLines), o.wrap, o.inlineStyle, page, length));
  } finally {
    arena.free();
  }
}

/** The style sheet for the choices (tabSize, scheme, scope, lines, inlineStyle). */
export function style(options) {
  loaded();
  const o = readOptions(options);
  const arena = new Arena();
  try {
    const check = wasm._morvel_js_check(o.mode, o.language, 0, 0, 0, o.tabSize, 0, o.scheme,
      arena.string(o.scope), 0, 0, 0, 0, o.inlineStyle);
    if (check !== 0) fail(check);
    return takeText(arena, (sheet, length) => wasm._morvel_js_style(
      o.mode, o.language, o.tabSize, o.scheme, arena.string(o.scope), o.inlineStyle, sheet,
      length));
  } finally {
    arena.free();
  }
}

/**
 * The marked spans of code in the order of their starts, each
 * { kind, start, end }: UTF-16 units for a string (as JavaScript indexes
 * it), bytes for a Uint8Array.
 */
export function tokens(code, language = 'c++', options = {}) {
  loaded();
  const { bytes, text: isText } = bytesOf(code);
  const lang = choice({ language }, 'language', LANGUAGES, 0);
  const encoding = isText ? 'utf-8' : text(options || {}, 'encoding');
  const arena = new Arena();
  try {
    const source = arena.bytes(bytes);
    const enc = arena.string(encoding);
    const offsets = isText ? 2 : 0;
    const count = wasm._morvel_js_tokens(source, bytes.length, lang, enc, offsets, 0, 0);
    if (count < 0) fail(count);
    const words = arena.words(3 * count);
    wasm._morvel_js_tokens(source, bytes.length, lang, enc, offsets, words, count);
    const spans = [];
    const heap = wasm.HEAPU32;
    // The library takes a string's leading U+FEFF for a byte-order mark and
    // counts from after it; the offsets index the string as given.
    const mark = isText && code.charCodeAt(0) === 0xFEFF ? 1 : 0;
    for (let i = 0; i < count; i += 1) {
      const at = (words >> 2) + 3 * i;
      const start = heap[at + 1] + mark;
      spans.push({ kind: heap[at], start, end: start + heap[at + 2] });
    }
    return spans;
  } finally {
    arena.free();
  }
}

// Fences whose language is C or C++, as markdown-it gives the info's first word.
const FENCES = {
  c: 'c', h: 'c++', cpp: 'c++', 'c++': 'c++', cc: 'c++', cxx: 'c++', hpp: 'c++', hh: 'c++',
  hxx: 'c++',
};

/**
 * md.use(markdownItMorvel): C and C++ fences become morvel fragments, each
 * with an id prefix of its own (code1-, code2- …, or options.idPrefix and
 * a number) so that a document's line anchors stay unique; other fences
 * are markdown-it's.
 */
export function markdownItMorvel(md, options = {}) {
  const prefix = own(options || {}, 'idPrefix') || 'code';
  const fallback = md.renderer.rules.fence;
  // Blocks counted per env (or per render without one), beside it rather
  // than on it: an env may be frozen, and is the caller's.
  const counts = new WeakMap();
  md.renderer.rules.fence = (tokensOfMd, index, mdOptions, env, self) => {
    const token = tokensOfMd[index];
    const info = token.info ? md.utils.unescapeAll(token.info).trim() : '';
    const name = info.split(/\s+/)[0].toLowerCase();
    const language = own(FENCES, name);
    if (!language) return fallback(tokensOfMd, index, mdOptions, env, self);
    const key = env && typeof env === 'object' ? env : tokensOfMd;
    const count = (counts.get(key) || 0) + 1;
    counts.set(key, count);
    return highlight(token.content, { language, fragment: true, idPrefix: `${prefix}${count}-` });
  };
}

/** The bytes the module's allocator holds: for the package's own tests. */
export function heapInUse() {
  loaded();
  return wasm._morvel_js_heap_in_use();
}

/** The version of libmorvel inside. */
export function version() {
  loaded();
  return wasm.UTF8ToString(wasm._morvel_version());
}
