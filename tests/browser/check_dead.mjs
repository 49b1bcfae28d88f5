// A site's page with a configuration, as Chromium draws it: a line that the
// configuration leaves out is drawn paler than a live one, and a click on
// the page's switch draws it as the live one is drawn.
// Usage: node check_dead.mjs PLAYWRIGHT_INDEX_MJS CHROMIUM PAGE DEAD_LINE LIVE_LINE
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';
import { decodePng } from './drawn.mjs';

const [playwrightPath, chromiumPath, pagePath, deadLine, liveLine] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const browser = await launch(chromium, chromiumPath);
let failed = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} ${what}${ok ? '' : `: ${detail}`}`);
  if (!ok) failed += 1;
}

// The darkest ink of a line's code, as drawn: the sum of its channels.
async function darkest(page, line) {
  const anchor = await page.locator(`a[id="L${line}"]`).boundingBox();
  const code = await page.locator('pre.code').boundingBox();
  const shot = decodePng(await page.screenshot());
  let least = 3 * 255;
  const top = Math.floor(anchor.y + 2);
  const bottom = Math.floor(anchor.y + anchor.height - 2);
  for (let y = top; y <= bottom; y += 1) {
    for (let x = Math.ceil(anchor.x + 4); x < code.x + code.width - 4; x += 1) {
      const [r, g, b] = shot.at(x, y);
      least = Math.min(least, r + g + b);
    }
  }
  return least;
}

try {
  const page = await browser.newPage({ colorScheme: 'light', viewport: { width: 900, height: 600 } });
  await page.goto(pathToFileURL(pagePath).href);
  const live = await darkest(page, liveLine);
  const dead = await darkest(page, deadLine);
  check('a live line\'s text is drawn dark', live < 200, `darkest ${live}`);
  check('a line left out is drawn paler than a live one', dead > live + 120,
    `dead ${dead}, live ${live}`);
  const box = await page.locator('label[for="live"]').boundingBox();
  await page.mouse.click(box.x + 5, box.y + box.height / 2);
  const shown = await darkest(page, deadLine);
  check('after the switch, the line is drawn as live code', Math.abs(shown - live) <= 30,
    `now ${shown}, live ${live}`);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
