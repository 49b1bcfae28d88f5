// Renders docs/sample.cpp (docs/sample.utf8.cpp for html5, line 9 marked) through each program to docs/morvel-NAME.png with
// headless Chromium, for the README. Usage: node render_pictures.mjs BIN_DIR
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { findChromium, launch } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const docs = join(here, '..', '..', 'docs');
const binDir = process.argv[2];
const executablePath = findChromium();
if (!executablePath) throw new Error('no chromium on PATH; CHROMIUM may name one');

// The Shift_JIS sample for the four, its UTF-8 twin for html5.
const sources = { sjis: readFileSync(join(docs, 'sample.cpp')), utf8: readFileSync(join(docs, 'sample.utf8.cpp')) };
const work = mkdtempSync(join(tmpdir(), 'morvel-pictures-'));
const browser = await launch(chromium, executablePath);
try {
  const page = await browser.newPage({ viewport: { width: 720, height: 300 } });
  for (const name of ['xhtml10', 'xhtml11', 'html401', 'html32', 'html5']) {
    const file = join(work, `${name}.html`);
    const input = name === 'html5' ? sources.utf8 : sources.sjis;
    writeFileSync(file, execFileSync(join(binDir, `morvel-${name}`), { input }));
    // The html5 page with a line named in the address, to show it marked.
    await page.goto(pathToFileURL(file).href + (name === 'html5' ? '#L9' : ''));
    const picture = join(docs, `morvel-${name}.png`);
    await page.screenshot({ path: picture, fullPage: true });
    console.log(picture);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
