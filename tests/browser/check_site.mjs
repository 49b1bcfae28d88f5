// A site's page from file://, as a reader uses it: a click on a name's link
// lands on the page and line of its definition, and Chromium draws that
// line's band (the line that the address names) and its number, read back
// by OCR where tesseract is here.
// Usage: node check_site.mjs PLAYWRIGHT_INDEX_MJS CHROMIUM PAGE WORD TARGET_PAGE LINE
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';
import { decodePng, haveOcr, near, readNumbers } from './drawn.mjs';

const [playwrightPath, chromiumPath, pagePath, word, targetPath, line] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const browser = await launch(chromium, chromiumPath);
let failed = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} ${what}${ok ? '' : `: ${detail}`}`);
  if (!ok) failed += 1;
}

try {
  const page = await browser.newPage({ colorScheme: 'light', viewport: { width: 900, height: 600 } });
  await page.goto(pathToFileURL(pagePath).href);
  const use = page.locator('pre.code a:not([id])', { hasText: new RegExp(`^${word}$`) }).first();
  const box = await use.boundingBox();
  check(`the link of ${word} is drawn`, box !== null && box.width > 0);
  // A real click at the word's place: what the pointer reaches there.
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const want = `${pathToFileURL(targetPath).href}#L${line}`;
  await page.waitForURL(want);
  check('the click opens the definition\'s page at its line', page.url() === want, page.url());
  const shot = decodePng(await page.screenshot());
  const band = [255, 243, 176];
  const rows = [];
  for (let y = 0; y < shot.height; y += 1) {
    let hits = 0;
    for (let x = 0; x < shot.width; x += 4) if (near(shot.at(x, y), band)) hits += 1;
    if (hits > shot.width / 16) rows.push(y);
  }
  const target = await page.locator(`a[id="L${line}"]`).boundingBox();
  check('one line\'s band is drawn', rows.length > 8 && rows.length < 40, `${rows.length} rows`);
  check('the band is at the named line',
    rows.length > 0 && target && rows[0] <= target.y + target.height && rows[rows.length - 1] >= target.y,
    `band ${rows[0]}..${rows[rows.length - 1]}, line at ${target && target.y}`);
  if (haveOcr() && rows.length > 0) {
    const strip = await page.screenshot({
      clip: { x: 0, y: rows[0], width: 120, height: rows[rows.length - 1] - rows[0] + 1 },
    });
    const numbers = readNumbers(strip, '7');
    check(`the band's number reads ${line}`, numbers.includes(Number(line)), JSON.stringify(numbers));
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
