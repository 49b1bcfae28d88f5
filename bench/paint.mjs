// Opens each page given and prints when Chromium first painted it and when
// it was loaded, in milliseconds, one line a page: NAME PAINT LOAD.
// Usage: node paint.mjs PLAYWRIGHT_INDEX_MJS CHROMIUM NAME=PAGE...
import { pathToFileURL } from 'node:url';

const [playwrightPath, chromiumPath, ...pages] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const browser = await chromium.launch({ executablePath: chromiumPath,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'] });
try {
  for (const item of pages) {
    const [name, file] = item.split('=');
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    const started = Date.now();
    await page.goto(pathToFileURL(file).href, { timeout: 600000 });
    const loaded = Date.now() - started;
    const paint = await page.evaluate(() => {
      const entry = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
      return entry ? entry.startTime : -1;
    });
    console.log(`${name} ${Math.round(paint)} ${loaded}`);
    await page.close();
  }
} finally {
  await browser.close();
}
