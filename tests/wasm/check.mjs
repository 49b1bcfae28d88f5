// Run in a project that installed the packed morvel package: reads jobs as
// JSON on standard input, writes their results as JSON. Bytes travel as
// latin-1 strings under "bytes". argv[2]: the folder of markdown-it.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import * as morvel from 'morvel';

const jobs = JSON.parse(readFileSync(0, 'utf8'));
const codeOf = (job) => ('bytes' in job ? Uint8Array.from(job.bytes, (c) => c.charCodeAt(0))
  : job.code);

async function run(job) {
  try {
    switch (job.do) {
      case 'highlight': return { page: morvel.highlight(codeOf(job), job.options) };
      case 'style': return { sheet: morvel.style(job.options) };
      case 'tokens-options': return { spans: morvel.tokens(codeOf(job), job.language, job.options) };
      case 'tokens': return { spans: morvel.tokens(codeOf(job), job.language) };
      case 'memory': {
        // Each call, over and over, succeeding and failing: what the
        // module's allocator holds after them is what it held before, to
        // the byte. The face's own count, reached by its path (the same
        // module instance as 'morvel', which imports it).
        const face = await import(pathToFileURL(`${process.cwd()}/node_modules/morvel/face.js`).href);
        const code = 'int x = 1; // a comment\n"a string" \'c\' 0x1p3\n';
        const calls = {
          highlight: () => morvel.highlight(code, { fragment: true }),
          bytes: () => morvel.highlight(Uint8Array.of(0x82, 0xa0, 0x0a), { encoding: 'shift_jis' }),
          tokens: () => morvel.tokens(code),
          style: () => morvel.style({ scheme: 'dark' }),
          refused: () => { try { morvel.highlight(code, { tabSize: 99 }); } catch { /* refused */ } },
          version: () => morvel.version(),
        };
        const grown = {};
        for (const [name, call] of Object.entries(calls)) {
          for (let i = 0; i < 100; i += 1) call();
          const before = face.heapInUse();
          for (let i = 0; i < job.calls; i += 1) call();
          grown[name] = face.heapInUse() - before;
        }
        return { grown };
      }
      case 'markdown': {
        // With the plugin (its options, a frozen env where asked) and
        // without it, for what markdown-it itself makes of the document.
        const { default: MarkdownIt } = await import(
          pathToFileURL(`${process.argv[2]}/markdown-it/index.mjs`).href);
        const md = new MarkdownIt();
        md.use(morvel.markdownItMorvel, job.options);
        const env = job.frozen ? Object.freeze({}) : {};
        return { html: md.render(job.markdown, env), plain: new MarkdownIt().render(job.markdown) };
      }
      case 'prototype': {
        // Options that only the prototype chain holds are no options.
        Object.prototype.encoding = 'x';
        Object.prototype.fragment = true;
        Object.prototype.language = 'text';
        try {
          return {
            page: morvel.highlight('int x;\n', {}),
            bare: morvel.highlight('int x;\n'),
            spans: morvel.tokens(Uint8Array.of(0x69, 0x6e, 0x74), 'c', {}),
            sheet: morvel.style({}),
          };
        } finally {
          delete Object.prototype.encoding;
          delete Object.prototype.fragment;
          delete Object.prototype.language;
        }
      }
      default: return { error: 'no such job' };
    }
  } catch (e) {
    return { raised: e.constructor.name, message: e.message };
  }
}

const results = [];
for (const job of jobs) results.push(await run(job));
process.stdout.write(JSON.stringify(results));
