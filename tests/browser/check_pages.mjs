// Opens each program's page for the fixtures in headless Chromium and checks
// what a reader gets: the character set, the text of the block, the look of
// keywords and comments, and for XHTML that the browser's XML parser takes
// the page. Exits 77, which CTest reports as skipped, without Chromium or
// playwright-core. Usage: node check_pages.mjs BIN_DIR
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { findChromium, launch } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const binDir = process.argv[2];

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed (npm ci in tests/browser)');
}
const executablePath = findChromium();
if (!executablePath) skip('chromium is not on PATH');

const KEYWORDS = new Set(('asm auto bool break case catch char class const const_cast continue ' +
  'default delete do double dynamic_cast else enum explicit export extern false float for friend ' +
  'goto if inline int long mutable namespace new operator private protected public register ' +
  'reinterpret_cast return short signed sizeof static static_cast struct switch template this ' +
  'throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t ' +
  'while').split(' '));

const SHIFT_JIS = { charset: 'Shift_JIS', decoder: 'shift_jis', fixtures: ['fixture.cpp', 'open_comment.cpp'] };
const UTF_8 = { charset: 'UTF-8', decoder: 'utf-8', fixtures: ['fixture.utf8.cpp', 'open_comment.utf8.cpp'] };
const PROGRAMS = [
  { name: 'xhtml10', keyword: 'strong.keyword', comment: 'em.comment', xml: true, styled: true, ...SHIFT_JIS },
  { name: 'xhtml11', keyword: 'strong.keyword', comment: 'em.comment', xml: true, styled: true, ...SHIFT_JIS },
  { name: 'html401', keyword: 'strong.keyword', comment: 'em.comment', xml: false, styled: true, ...SHIFT_JIS },
  { name: 'html32', keyword: 'b', comment: 'font', xml: false, styled: false, ...SHIFT_JIS },
  { name: 'html5', keyword: 'strong.keyword', comment: 'em.comment', xml: false, styled: true, ...UTF_8 },
];

let passed = 0;
let failed = 0;
function check(label, ok, detail = '') {
  if (ok) {
    passed += 1;
  } else {
    failed += 1;
    console.log(`FAIL ${label}${detail ? `: ${detail}` : ''}`);
  }
}

const work = mkdtempSync(join(tmpdir(), 'morvel-browser-'));
const browser = await launch(chromium, executablePath);
try {
  const page = await browser.newPage();
  for (const program of PROGRAMS) {
    for (const fixture of program.fixtures) {
      const source = readFileSync(join(here, fixture));
      const html = execFileSync(join(binDir, `morvel-${program.name}`), { input: source });
      // The text a reader must see: the source, decoded, with tabs as four spaces,
      // and the line feed that ends the block.
      const text = new TextDecoder(program.decoder).decode(source).replaceAll('\t', '    ') + '\n';
      const suffixes = program.xml ? ['.html', '.xhtml'] : ['.html'];
      for (const suffix of suffixes) {
        const label = `morvel-${program.name} ${fixture} as ${suffix}`;
        const file = join(work, `${program.name}-${fixture}${suffix}`);
        writeFileSync(file, html);
        await page.goto(pathToFileURL(file).href);
        const seen = await page.evaluate(({ keyword, comment }) => {
          const pre = document.querySelector('pre.code');
          const style = (element) => {
            const s = getComputedStyle(element);
            return { color: s.color, background: s.backgroundColor, weight: s.fontWeight,
              fontStyle: s.fontStyle };
          };
          return {
            charset: document.characterSet,
            contentType: document.contentType,
            parseErrors: document.getElementsByTagNameNS('*', 'parsererror').length,
            text: pre ? pre.textContent : null,
            pre: pre ? style(pre) : null,
            html: style(document.documentElement),
            styleSheets: document.styleSheets.length,
            keywords: [...document.querySelectorAll(keyword)].map(
              (e) => ({ text: e.textContent, ...style(e) })),
            comments: [...document.querySelectorAll(comment)].map(
              (e) => ({ text: e.textContent, ...style(e) })),
          };
        }, { keyword: program.keyword, comment: program.comment });

        check(`${label}: character set`, seen.charset === program.charset, seen.charset);
        if (suffix === '.xhtml') {
          check(`${label}: parsed as XML`, seen.contentType === 'application/xhtml+xml' &&
            seen.parseErrors === 0, `${seen.contentType}, ${seen.parseErrors} parser errors`);
        }
        // The XML parser keeps the line feed behind <pre>; the HTML parser drops it.
        const want = suffix === '.xhtml' ? `\n${text}` : text;
        check(`${label}: text of the block`, seen.text === want,
          JSON.stringify(seen.text).slice(0, 200));
        check(`${label}: block black`, seen.pre && seen.pre.color === 'rgb(0, 0, 0)',
          JSON.stringify(seen.pre));
        const white = (c) => c === 'rgb(255, 255, 255)';
        const clear = (c) => c === 'rgba(0, 0, 0, 0)';
        if (program.styled) {
          check(`${label}: block on white`, seen.pre && white(seen.pre.background));
        } else {
          // No style sheet at all: the look is the tags' and the canvas stays white.
          check(`${label}: no style sheet, default canvas`, seen.styleSheets === 0 &&
            clear(seen.pre.background) && clear(seen.html.background));
        }
        check(`${label}: keywords found`, seen.keywords.length > 0);
        for (const k of seen.keywords) {
          check(`${label}: keyword ${k.text}`, KEYWORDS.has(k.text) && Number(k.weight) >= 700 &&
            k.color === 'rgb(0, 0, 0)' && k.fontStyle === 'normal', JSON.stringify(k));
        }
        check(`${label}: comments found`, seen.comments.length > 0);
        for (const c of seen.comments) {
          check(`${label}: comment ${c.text.slice(0, 20)}`, c.color === 'rgb(0, 0, 119)' &&
            c.fontStyle === 'normal' && Number(c.weight) < 700, JSON.stringify(c));
        }
        if (fixture === 'open_comment.cpp') {
          const last = seen.comments[seen.comments.length - 1];
          check(`${label}: open comment runs to the end`, last &&
            text.endsWith(`${last.text}\n`) && last.text.startsWith('/*'));
        }
      }
    }
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
