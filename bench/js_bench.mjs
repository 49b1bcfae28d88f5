// Run by bench.py --js in a project that installed the packed morvel and,
// from npm, highlight.js and shiki: highlight of a file in Node by each,
// the median of the rounds in seconds, as JSON.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { highlight } from 'morvel';
import hljs from 'highlight.js';

const [path, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText);
const text = readFileSync(path, 'latin1');
const bytes = readFileSync(path);

function seconds(work) {
  const times = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = performance.now();
    work();
    times.push((performance.now() - start) / 1000);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const result = {
  'morvel bytes': seconds(() => highlight(bytes, { fragment: true })),
  'morvel string': seconds(() => highlight(text, { fragment: true })),
  'highlight.js': seconds(() => hljs.highlight(text, { language: 'cpp' })),
};
try {
  const shiki = await import('shiki');
  const highlighter = await (shiki.getHighlighter || shiki.createHighlighter)({
    themes: ['github-light'], langs: ['cpp'], theme: 'github-light' });
  result.shiki = seconds(() => highlighter.codeToHtml(text, { lang: 'cpp', theme: 'github-light' }));
} catch (e) {
  result.shiki = `not run: ${e.message}`;
}
process.stdout.write(JSON.stringify(result));
