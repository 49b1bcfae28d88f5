// The site's search from file://, as a reader uses it: typed into the box,
// a name's prefix lists the name, and a click on it opens its entry; a
// path's prefix lists the file, and a click opens its page.
// Usage: node check_search.mjs PLAYWRIGHT_INDEX_MJS CHROMIUM PAGE NAME_PREFIX NAME ENTRY PATH_PREFIX PATH FILE_PAGE
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';

const [playwrightPath, chromiumPath, pagePath, namePrefix, name, entry, pathPrefix, path, filePage] =
  process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const browser = await launch(chromium, chromiumPath);
let failed = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} ${what}${ok ? '' : `: ${detail}`}`);
  if (!ok) failed += 1;
}

async function find(page, prefix, text, target) {
  await page.goto(pathToFileURL(pagePath).href);
  const box = page.locator('#search input');
  check('the search box is shown where its script runs', await box.isVisible());
  await box.click();
  await page.keyboard.type(prefix);
  const hit = page.locator('#hits a', { hasText: new RegExp(`^${text.replace(/[.]/g, '\\.')}$`) });
  await hit.first().waitFor();
  const shown = await page.locator('#hits a').allTextContents();
  check(`"${prefix}" lists ${text}, and only what starts so`,
    shown.includes(text) && shown.every((t) => t.toLowerCase().startsWith(prefix.toLowerCase())),
    JSON.stringify(shown));
  await hit.first().click();
  await page.waitForURL(target);
  check(`a click on ${text} opens ${target}`, page.url() === target, page.url());
}

try {
  const page = await browser.newPage({ viewport: { width: 900, height: 600 } });
  const loaded = [];
  page.on('request', (r) => loaded.push(r.url()));
  await find(page, namePrefix, name, entry);
  await find(page, pathPrefix, path, filePage);
  check('a query loads the keys and one or two pieces, no more',
    loaded.filter((u) => /_search\/p[0-9a-f]+_\d+\.js$/.test(u)).length >= 2 &&
    loaded.filter((u) => /_search\/p[0-9a-f]+_\d+\.js$/.test(u)).length <= 4, JSON.stringify(loaded));
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
