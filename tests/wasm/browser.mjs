// Serves a project that installed the package, opens its page in Chromium,
// and writes the code block that the page's module made on load.
// argv: the project's folder, playwright-core's index.mjs, Chromium, and
// the page (page.html by default).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';

const [root, playwrightPath, chromiumPath, pageName = 'page.html'] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript' };
const server = createServer(async (request, response) => {
  const path = normalize(join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
  try {
    const body = await readFile(path);
    response.writeHead(200, { 'content-type': types[extname(path)] || 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({ executablePath: chromiumPath,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'] });
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/${pageName}`);
  await page.waitForSelector('body[data-done="yes"]', { timeout: 600000 }).catch(() => {});
  // What highlight gave, and what of it the page holds.
  const seen = await page.evaluate(() => ({
    block: window.morvelFragment || null,
    marks: [...document.querySelectorAll('pre.code strong, pre.code em, pre.code span[class]')]
      .map((e) => `${e.className}:${e.textContent}`),
  }));
  process.stdout.write(JSON.stringify({ ...seen, errors }));
} finally {
  await browser.close();
  server.close();
}
