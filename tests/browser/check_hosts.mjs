// cgit's and gitweb's blob pages, served on 127.0.0.1 by the hosts test,
// as Chromium draws them with the sheets that the README adds: a mark's
// colour differs from the code's own, no line number of ours is drawn, and
// cgit's numbers stay as tall as the code beside them.
// Usage: node check_hosts.mjs PORT PLAYWRIGHT_INDEX_MJS CHROMIUM
import { pathToFileURL } from 'node:url';
import { launch } from './chromium.mjs';

const [port, playwrightPath, chromiumPath] = process.argv.slice(2);
const { chromium } = await import(pathToFileURL(playwrightPath).href);
const browser = await launch(chromium, chromiumPath);
let failed = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} ${what}${ok ? '' : `: ${detail}`}`);
  if (!ok) failed += 1;
}

const hosts = [
  ['cgit', `/cgit.cgi/repo/tree/tabs.c`, 'td.lines'],
  ['gitweb', `/gitweb.cgi?p=repo.git;a=blob;f=tabs.c;hb=HEAD`, 'div.page_body div.pre'],
];
try {
  for (const scheme of ['light', 'dark']) {
    const page = await browser.newPage({ colorScheme: scheme });
    for (const [host, path, code] of hosts) {
      const what = `${host}, ${scheme} scheme`;
      const response = await page.goto(`http://127.0.0.1:${port}${path}`);
      check(`${what}: the page loads`, response.ok(), String(response.status()));
      const seen = await page.evaluate((selector) => {
        const box = document.querySelector(selector);
        const colour = (e) => getComputedStyle(e).color;
        const marks = {};
        for (const name of ['keyword', 'comment', 'string', 'number']) {
          const e = box.parentElement.querySelector(`.${name}`);
          marks[name] = e ? colour(e) : null;
        }
        const numbers = document.querySelectorAll('td.linenumbers pre');
        return {
          text: colour(box),
          marks,
          anchors: [...document.querySelectorAll(`${selector} a`)].filter(
            (a) => !a.classList.contains('linenr')).length,
          numbersHeight: numbers.length ? numbers[0].getBoundingClientRect().height : null,
          codeHeight: box.getBoundingClientRect().height,
        };
      }, code);
      for (const [name, colour] of Object.entries(seen.marks))
        check(`${what}: ${name} drawn in a colour of its own`, colour && colour !== seen.text,
          `${colour} beside the code's ${seen.text}`);
      check(`${what}: no line number of ours`, seen.anchors === 0, `${seen.anchors} anchors`);
      if (seen.numbersHeight !== null)
        check(`${what}: the numbers as tall as the code`,
          Math.abs(seen.numbersHeight - seen.codeHeight) < 1,
          `${seen.numbersHeight} beside ${seen.codeHeight}`);
    }
    await page.close();
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
