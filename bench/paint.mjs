// Opens each page given and prints when Chromium first painted it and when
// it was loaded, in milliseconds, one line a page: NAME PAINT LOAD; -1 for
// what did not come within ten minutes.
// Usage: node paint.mjs PLAYWRIGHT_INDEX_MJS CHROMIUM NAME=PAGE...
import { pathToFileURL } from 'node:url';

const [playwrightPath, chromiumPath, ...pages] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const browser = await chromium.launch({ executablePath: chromiumPath,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'] });
const limit = 600000;
try {
  for (const item of pages) {
    const [name, file] = item.split('=');
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    const started = Date.now();
    const loaded = page.waitForEvent('load', { timeout: limit }).then(() => Date.now() - started,
      () => -1);
    await page.goto(pathToFileURL(file).href, { waitUntil: 'commit', timeout: limit });
    // The first paint, as soon as there is one.
    const paint = await page.waitForFunction(() => {
      const entry = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
      return entry ? entry.startTime : false;
    }, null, { timeout: limit, polling: 100 }).then((handle) => handle.jsonValue(), () => -1);
    console.log(`${name} ${Math.round(paint)} ${await loaded}`);
    await page.close();
  }
} finally {
  await browser.close();
}
