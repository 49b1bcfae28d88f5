// Opens each program's page for the fixtures in headless Chromium and checks
// what a reader gets: the character set, the text of the block, the look of
// keywords and comments, and for XHTML that the browser's XML parser takes
// the page. Exits 77, which CTest reports as skipped, where configuring
// found no Chromium or playwright-core; fails where one it found is gone.
// Usage: node check_pages.mjs BIN_DIR PLAYWRIGHT_INDEX_MJS CHROMIUM AXE_MIN_JS
import { execFileSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { checkDecoding } from './check_decoding.mjs';
import { decodePng, haveOcr, near, readNumbers, printedText, readPrintedNumbers, rgb } from './drawn.mjs';
import { launch } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [binDir, playwrightPath, chromiumPath, axePath] = process.argv.slice(2);

// A skip goes into the test command's list of skips too, where it keeps one.
function skip(why) {
  console.log(`skipped: ${why}`);
  if (process.env.MORVEL_SKIP_LOG) appendFileSync(process.env.MORVEL_SKIP_LOG, `${basename(dirname(process.cwd()))}\tcheck_pages.mjs\t\t${why}\n`);
  process.exit(77);
}

// A tool found when configuring: skip where none was found, fail where it is gone.
function configured(path, what) {
  if (!path) skip(`${what} was not found when configuring`);
  if (!existsSync(path)) {
    console.log(`FAIL ${what} was found when configuring, as ${path}, and is not there now`);
    process.exit(1);
  }
  return path;
}

const { chromium } = await import(pathToFileURL(configured(playwrightPath,
  'playwright-core (npm ci in tests/browser)')).href);
const executablePath = configured(chromiumPath, 'chromium');
const axe = configured(axePath, 'axe-core (npm ci in tests/browser)');

const KEYWORDS = new Set(('asm auto bool break case catch char class const const_cast continue ' +
  'default delete do double dynamic_cast else enum explicit export extern false float for friend ' +
  'goto if inline int long mutable namespace new operator private protected public register ' +
  'reinterpret_cast return short signed sizeof static static_cast struct switch template this ' +
  'throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t ' +
  'while').split(' '));
const LATER_KEYWORDS = ('alignas alignof char16_t char32_t constexpr decltype noexcept nullptr ' +
  'static_assert thread_local char8_t concept consteval constinit co_await co_return co_yield ' +
  'requires and and_eq bitand bitor compl not not_eq or or_eq xor xor_eq override final restrict ' +
  '_Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 _Generic ' +
  '_Imaginary _Noreturn _Static_assert _Thread_local typeof typeof_unqual').split(' ');
const MODERN_KEYWORDS = new Set([...KEYWORDS, ...LATER_KEYWORDS]);

const SHIFT_JIS = { charset: 'Shift_JIS', decoder: 'shift_jis', fixtures: ['fixture.cpp', 'open_comment.cpp'] };
const UTF_8 = { charset: 'UTF-8', decoder: 'utf-8', fixtures: ['fixture.utf8.cpp', 'open_comment.utf8.cpp'] };
// The colours of the text, the keywords and the comments, and whether tabs
// reach the page as four spaces.
const CLASSIC = { text: 'rgb(0, 0, 0)', keywordColour: 'rgb(0, 0, 0)', commentColour: 'rgb(0, 0, 119)', keywords: KEYWORDS, tabsAsSpaces: true };
const MODERN = { text: 'rgb(31, 35, 40)', keywordColour: 'rgb(0, 24, 245)', commentColour: 'rgb(8, 76, 0)', keywords: MODERN_KEYWORDS, tabsAsSpaces: false, block: 'rgb(246, 248, 250)' };
const PROGRAMS = [
  { name: 'xhtml10', keyword: 'strong.keyword', comment: 'em.comment', xml: true, styled: true, ...SHIFT_JIS, ...CLASSIC },
  { name: 'xhtml11', keyword: 'strong.keyword', comment: 'em.comment', xml: true, styled: true, ...SHIFT_JIS, ...CLASSIC },
  { name: 'html401', keyword: 'strong.keyword', comment: 'em.comment', xml: false, styled: true, ...SHIFT_JIS, ...CLASSIC },
  { name: 'html32', keyword: 'b', comment: 'font', xml: false, styled: false, ...SHIFT_JIS, ...CLASSIC },
  { name: 'html5', keyword: 'strong.keyword', comment: 'em.comment', xml: false, styled: true, ...UTF_8, ...MODERN },
];

// WCAG's contrast ratio of two computed colours, 'rgb(r, g, b)'.
function contrast(a, b) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// CIEDE2000's difference of two computed colours, 'rgb(r, g, b)', by way of
// CIELAB under D65.
function ciede2000(a, b) {
  const lab = (color) => {
    const [r, g, bl] = color.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    const x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
    const y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    const z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
    const f = (t) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116);
    return [116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))];
  };
  const rad = Math.PI / 180;
  const [L1, a1, b1] = lab(a);
  const [L2, a2, b2] = lab(b);
  const cBar = (Math.hypot(a1, b1) + Math.hypot(a2, b2)) / 2;
  const g = 0.5 * (1 - Math.sqrt(cBar ** 7 / (cBar ** 7 + 25 ** 7)));
  const [a1p, a2p] = [(1 + g) * a1, (1 + g) * a2];
  const [c1, c2] = [Math.hypot(a1p, b1), Math.hypot(a2p, b2)];
  const hue = (bb, aa) => (Math.atan2(bb, aa) / rad + 360) % 360;
  const [h1, h2] = [hue(b1, a1p), hue(b2, a2p)];
  let dh = h2 - h1;
  if (c1 * c2 === 0) dh = 0;
  else if (dh > 180) dh -= 360;
  else if (dh < -180) dh += 360;
  const dL = L2 - L1;
  const dC = c2 - c1;
  const dH = 2 * Math.sqrt(c1 * c2) * Math.sin(dh * rad / 2);
  const lBar = (L1 + L2) / 2;
  const cBarP = (c1 + c2) / 2;
  let hBar = h1 + h2;
  if (c1 * c2 !== 0) hBar = Math.abs(h1 - h2) > 180 ? (h1 + h2 + (h1 + h2 < 360 ? 360 : -360)) / 2 : (h1 + h2) / 2;
  const t = 1 - 0.17 * Math.cos((hBar - 30) * rad) + 0.24 * Math.cos(2 * hBar * rad) +
    0.32 * Math.cos((3 * hBar + 6) * rad) - 0.20 * Math.cos((4 * hBar - 63) * rad);
  const theta = 30 * Math.exp(-(((hBar - 275) / 25) ** 2));
  const rc = 2 * Math.sqrt(cBarP ** 7 / (cBarP ** 7 + 25 ** 7));
  const sl = 1 + 0.015 * (lBar - 50) ** 2 / Math.sqrt(20 + (lBar - 50) ** 2);
  const sc = 1 + 0.045 * cBarP;
  const sh = 1 + 0.015 * cBarP * t;
  const rt = -Math.sin(2 * theta * rad) * rc;
  return Math.sqrt((dL / sl) ** 2 + (dC / sc) ** 2 + (dH / sh) ** 2 + rt * (dC / sc) * (dH / sh));
}

// morvel-html5's numbered lines, in both colour schemes: a number left of
// each line in a gutter the code does not overlap, a copy with no numbers,
// numbers that link to their lines, the line of the address marked and
// scrolled to, and every colour at 4.5:1 or more on its background.
async function checkNumberedLines(browser, work) {
  const lines = [];
  for (let i = 1; i <= 120; i += 1) {
    if (i === 1) lines.push('#include <a.h>');
    else lines.push(i % 10 === 3 ? `int f${i}(void); // "c" <${i}>` : `\tx = "s${i}" + R"(a"b)" + '${i % 10}' + ${i};`);
  }
  const source = Buffer.from(`${lines.join('\n')}\n`);
  const html = execFileSync(join(binDir, 'morvel-html5'), { input: source });
  const file = join(work, 'numbered.html');
  writeFileSync(file, html);
  await checkAccessibility(browser, 'morvel-html5 numbered lines', `${pathToFileURL(file).href}#L103`);
  {
    // What Chromium's accessibility tree holds of the block: the code, no
    // link and no number before each line.
    const page = await browser.newPage();
    await page.goto(pathToFileURL(file).href);
    const tree = await page.locator('pre.code').ariaSnapshot();
    check('morvel-html5 numbered lines: the accessibility tree holds no link of a line',
      !/\blink\b/.test(tree) && tree.includes('#include') && !/^\s*-?\s*text: "?1\b/m.test(tree),
      tree.slice(0, 300));
    await page.close();
  }
  // The source as it was typed, tabs and all; the line feed that ends its
  // last line draws no line, and a selection leaves it out.
  const want = source.toString().replace(/\n$/, '');
  for (const colorScheme of ['light', 'dark']) {
    const label = `morvel-html5 numbered lines, ${colorScheme}`;
    const context = await browser.newContext({ colorScheme, viewport: { width: 900, height: 600 } });
    const page = await context.newPage();
    await page.goto(`${pathToFileURL(file).href}#L103`);
    const seen = await page.evaluate(() => {
      const pre = document.querySelector('pre.code');
      const anchors = [...pre.querySelectorAll('a')];
      const box = (r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
      // Where each line's first character stands.
      const lineStarts = anchors.map((a) => {
        const range = document.createRange();
        let node = a.nextSibling;
        while (node && node.nodeType !== Node.TEXT_NODE) node = node.firstChild || node.nextSibling;
        range.setStart(node, 0);
        range.setEnd(node, 1);
        return box(range.getBoundingClientRect());
      });
      // The number is the anchor's ::before, drawn just left of the line.
      const number = (a) => {
        const r = a.getBoundingClientRect();
        const before = getComputedStyle(a, '::before');
        const width = parseFloat(before.width);
        return { ...box(r), left: r.left - width, right: r.left, width, content: before.content };
      };
      const selection = getSelection();
      selection.selectAllChildren(pre);
      const copied = selection.toString();
      selection.removeAllRanges();
      // What a site's copy button takes: the code's text, either way.
      const code = pre.querySelector('code');
      const texts = { inner: code.innerText, content: code.textContent };
      const target = document.querySelector(':target');
      const colour = (selector) => getComputedStyle(pre.querySelector(selector)).color;
      return {
        count: anchors.length,
        ids: anchors.every((a, i) => a.id === `L${i + 1}` && a.getAttribute('href') === `#L${i + 1}`),
        numbers: anchors.map(number),
        lineStarts,
        copied,
        texts,
        target: target ? { id: target.id, ...box(target.getBoundingClientRect()),
          background: getComputedStyle(target, '::after').backgroundColor,
          numberBackground: getComputedStyle(target, '::before').backgroundColor } : null,
        preBox: box(pre.getBoundingClientRect()),
        preInner: pre.clientWidth,
        viewport: innerHeight,
        colours: { text: getComputedStyle(pre).color, keyword: colour('strong.keyword'),
          comment: colour('em.comment'), string: colour('span.string'),
          number: colour('span.number'), char: colour('span.char'),
          directive: colour('span.directive'), lineNumber: getComputedStyle(anchors[0]).color,
          targetNumber: target ? getComputedStyle(target).color : null },
        background: getComputedStyle(pre).backgroundColor,
        border: getComputedStyle(pre).borderTopWidth,
        borderColour: getComputedStyle(pre).borderTopColor,
        bodyBackground: getComputedStyle(document.body).backgroundColor,
      };
    });
    check(`${label}: one anchor a line, numbered from 1`, seen.count === 120 && seen.ids,
      `${seen.count}`);
    check(`${label}: numbers drawn by CSS`, seen.numbers.every((n) => n.content === 'counter(n)' &&
      n.width > 0));
    const gutter = seen.numbers.every((n, i) => Math.abs(n.top - seen.lineStarts[i].top) < 2 &&
      n.left + n.width <= seen.lineStarts[i].left);
    check(`${label}: each number on its line, left of the code`, gutter,
      JSON.stringify([seen.numbers[0], seen.lineStarts[0]]));
    check(`${label}: innerText and textContent are the source, line for line`,
      seen.texts.inner === source.toString() && seen.texts.content === source.toString(),
      `innerText ${seen.texts.inner.split('\n').length} lines, textContent ${
        seen.texts.content.split('\n').length}, source ${source.toString().split('\n').length}`);
    check(`${label}: a copy holds the code alone`, seen.copied === want,
      `${seen.copied.length} of ${want.length} characters: ${JSON.stringify(seen.copied.slice(-40))}`);
    // The band as drawn: with the text made transparent, the line's middle
    // row is the band's colour from the number's left to the block's right.
    const band = await bandAcross(page, seen.preBox, seen.target, seen.target.background);
    check(`${label}: #L103 is marked across the line and scrolled to`, seen.target &&
      seen.target.id === 'L103' && seen.target.top >= 0 && seen.target.bottom <= seen.viewport &&
      band.covered && seen.target.background !== 'rgba(0, 0, 0, 0)' &&
      seen.target.background !== seen.background, JSON.stringify({ ...seen.target, ...band }));
    const around = seen.bodyBackground === 'rgba(0, 0, 0, 0)' ? 'rgb(255, 255, 255)' : seen.bodyBackground;
    check(`${label}: the block stands apart from the page, by its tint and its edge`,
      seen.background !== around && seen.border !== '0px' && seen.borderColour !== seen.background,
      `${seen.background} on ${around}, edge ${seen.border} ${seen.borderColour}`);
    // Every mark's colour told apart from every other and from the text.
    const marks = ['text', 'keyword', 'comment', 'string', 'number', 'char', 'directive'];
    for (let i = 0; i < marks.length; ++i) {
      for (let j = i + 1; j < marks.length; ++j) {
        const difference = ciede2000(seen.colours[marks[i]], seen.colours[marks[j]]);
        check(`${label}: ${marks[i]} and ${marks[j]} differ by ${difference.toFixed(1)} (CIEDE2000)`,
          difference >= 20);
      }
    }
    for (const [what, colour] of Object.entries(seen.colours)) {
      if (what === 'targetNumber') continue;
      const ratio = contrast(colour, seen.background);
      check(`${label}: ${what} ${colour} on ${seen.background}, ${ratio.toFixed(2)}:1`, ratio >= 4.5);
      if (what !== 'lineNumber') {
        const onTarget = contrast(colour, seen.target.background);
        check(`${label}: ${what} on the marked line, ${onTarget.toFixed(2)}:1`, onTarget >= 4.5);
      }
    }
    check(`${label}: marked line's number`, contrast(seen.colours.targetNumber,
      seen.target.numberBackground) >= 4.5 && seen.target.numberBackground === seen.target.background,
      `${seen.colours.targetNumber} on ${seen.target.numberBackground}`);

    // The marked line's text paints over its highlight: made transparent, the
    // line must look different.
    const start = seen.lineStarts[102];
    const clip = { x: start.left, y: seen.target.top, width: seen.preBox.right - start.left,
      height: seen.target.bottom - seen.target.top };
    const shown = await page.screenshot({ clip });
    const style = await page.addStyleTag({ content:
      'pre.code, pre.code :not(a) { color: transparent !important; }' });
    const hidden = await page.screenshot({ clip });
    await style.evaluate((element) => element.remove());
    check(`${label}: the marked line's text is seen over its highlight`, !shown.equals(hidden));

    // A click on a number links to its line.
    await settled(page);
    const n = await page.evaluate(() => {
      scrollTo(0, 0);
      const a = document.getElementById('L5').getBoundingClientRect();
      return { left: a.left, top: a.top, bottom: a.bottom,
        width: parseFloat(getComputedStyle(document.getElementById('L5'), '::before').width) };
    });
    await page.mouse.click(n.left - n.width / 2, (n.top + n.bottom) / 2);
    const hash = await page.evaluate(() => location.hash);
    check(`${label}: a click on a number goes to its line`, hash === '#L5', hash);
    await context.close();
  }
}

// The README's page of two fragments with their own id prefixes and the
// style sheet in a file of the site: each block's links go to its own lines.
// A line far longer than the screen: the block scrolls in its own box and
// the page does not, the numbers stay in view while it scrolls, the band of
// the line the address names covers the whole line, the block takes the
// keyboard's focus and shows it, and the named line gets no focus ring.
async function checkLongLines(browser, work) {
  const long = `int table[] = {${Array.from({ length: 3000 }, (_, i) => i).join(', ')}};`;
  const source = Buffer.from(`// a long line\n${long}\nint x;\n`);
  const file = join(work, 'long.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'), { input: source }));
  for (const colorScheme of ['light', 'dark']) {
    const label = `morvel-html5 long line, ${colorScheme}`;
    const context = await browser.newContext({ colorScheme, viewport: { width: 800, height: 400 } });
    const page = await context.newPage();
    await page.goto(`${pathToFileURL(file).href}#L2`);
    const before = await page.evaluate(() => {
      const pre = document.querySelector('pre.code');
      const target = document.querySelector(':target');
      return { scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth,
        pageWidth: document.scrollingElement.scrollWidth, viewport: innerWidth,
        targetTop: target.getBoundingClientRect().top,
        targetBottom: target.getBoundingClientRect().bottom,
        band: getComputedStyle(target, '::after').backgroundColor,
        ring: getComputedStyle(target).outlineWidth, tabIndex: pre.tabIndex,
        translate: pre.getAttribute('translate') };
    });
    check(`${label}: the block scrolls sideways, the page does not`,
      before.scrollWidth > 4 * before.clientWidth && before.pageWidth <= before.viewport,
      JSON.stringify(before));
    // Drawn at both ends of the line: at the start, and scrolled to its end.
    const preBox = await page.evaluate(() => {
      const r = document.querySelector('pre.code').getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    });
    const line = { top: before.targetTop, bottom: before.targetBottom };
    const atStart = await bandAcross(page, preBox, line, before.band);
    await page.evaluate(() => { const pre = document.querySelector('pre.code'); pre.scrollLeft = pre.scrollWidth; });
    const atEnd = await bandAcross(page, preBox, line, before.band);
    await page.evaluate(() => { document.querySelector('pre.code').scrollLeft = 0; });
    check(`${label}: the band covers the whole line`, atStart.covered && atEnd.covered,
      JSON.stringify({ atStart, atEnd }));
    check(`${label}: no focus ring on the named line`, before.ring === '0px', before.ring);
    check(`${label}: the block takes the focus and is left untranslated`,
      before.tabIndex === 0 && before.translate === 'no', JSON.stringify(before));
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const pre = document.querySelector('pre.code');
      return { active: document.activeElement === pre, outline: getComputedStyle(pre).outlineStyle };
    });
    check(`${label}: Tab reaches the block, which shows its focus`,
      focused.active && focused.outline !== 'none', JSON.stringify(focused));
    for (let i = 0; i < 20; ++i) await page.keyboard.press('ArrowRight');
    // Keyboard scrolling is animated: wait for it to move.
    await page.waitForFunction(() => document.querySelector('pre.code').scrollLeft > 0, null,
      { timeout: 5000 }).catch(() => {});
    if (colorScheme === 'light') await checkAccessibility(browser, 'the long line\'s page', pathToFileURL(file).href);
    const after = await page.evaluate(() => {
      const pre = document.querySelector('pre.code');
      const keyboard = pre.scrollLeft;
      pre.scrollLeft = 5000;
      const box = pre.getBoundingClientRect();
      const target = document.querySelector(':target');
      const range = document.createRange();
      range.selectNodeContents(target);
      // The number is the anchor's ::before: find where it is drawn.
      const hit = document.elementFromPoint(box.left + 20, target.getBoundingClientRect().top + 5);
      return { keyboard, scrolled: pre.scrollLeft, hit: hit ? hit.id : null,
        numberLeft: box.left, pageX: scrollX };
    });
    check(`${label}: the keyboard scrolls the block`, after.keyboard > 0, JSON.stringify(after));
    check(`${label}: the numbers stay in view when it scrolls`, after.scrolled > 0 &&
      after.hit === 'L2' && after.pageX === 0, JSON.stringify(after));
    await context.close();
  }
}

// axe-core's rules, as assistive technology meets the page: no violation
// of serious or critical impact, in either scheme.
async function checkAccessibility(browser, label, url) {
  for (const colorScheme of ['light', 'dark']) {
    const context = await browser.newContext({ colorScheme });
    const page = await context.newPage();
    await page.goto(url);
    await page.addScriptTag({ path: axe });
    const violations = await page.evaluate(async () => (await window.axe.run(document, {
      resultTypes: ['violations'] })).violations.filter(
      (v) => v.impact === 'serious' || v.impact === 'critical').map(
      (v) => `${v.id} (${v.impact}, ${v.nodes.length} nodes)`));
    check(`${label}, ${colorScheme}: axe-core finds no serious or critical violation`,
      violations.length === 0, violations.join('; '));
    await context.close();
  }
}

// A page of 300,000 lines: painted at once, since only the blocks in view
// are laid out; the address's line far down shown and marked, each block's
// numbers counted on from the line before its first. The time to the first
// paint is printed, a figure for the benchmark and not a timed test.
async function checkBigPage(browser, work) {
  const line = (i) => (i % 3 === 0 ? `int f${i}(void); /* a comment */` :
    `\tx = "s${i}" + R"(raw)" + '${i % 10}' + ${i}; // ${i}`);
  const source = Buffer.from(`${Array.from({ length: 300000 }, (_, i) => line(i + 1)).join('\n')}\n`);
  const file = join(work, 'big.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'), { input: source,
    maxBuffer: 1 << 30 }));
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const started = Date.now();
  await page.goto(`${pathToFileURL(file).href}#L250000`, { timeout: 600000 });
  const loaded = Date.now() - started;
  const seen = await page.evaluate(() => {
    const paint = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
    const target = document.querySelector(':target');
    const box = target.getBoundingClientRect();
    const blocks = [...document.querySelectorAll('pre.code .lines')];
    // Each block starts its count inside it, before its first line.
    const counted = blocks.every((block) => {
      const first = block.querySelector('a');
      const reset = getComputedStyle(block.firstElementChild).counterReset;
      return reset === `n ${Number(first.id.slice(1)) - 1}`;
    });
    return { paint: paint ? paint.startTime : null, id: target.id, top: box.top, bottom: box.bottom,
      viewport: innerHeight, band: getComputedStyle(target, '::after').backgroundColor,
      blocks: blocks.length, counted, anchors: document.querySelectorAll('pre.code a').length };
  });
  console.log(`note: the 300,000-line page: first paint after ${Math.round(seen.paint)} ms, loaded in ${loaded} ms`);
  check('300,000 lines: in blocks of a thousand, each counting on from the one before',
    seen.blocks === 300 && seen.counted && seen.anchors === 300000, JSON.stringify(seen));
  check('300,000 lines: #L250000 shown and marked', seen.id === 'L250000' && seen.top >= -1 &&
    seen.bottom <= seen.viewport && seen.band !== 'rgba(0, 0, 0, 0)', JSON.stringify(seen));
  await page.close();
  await checkDrawnNumbers(browser, 'the 300,000-line page at #L250000', file, 'L250000', 250000);
}

// --mark-lines: the chosen lines get a band of their own, each colour at
// 4.5:1 on it; a chosen line that the address names shows the address's.
async function checkChosenLines(browser, work) {
  const source = Buffer.from(Array.from({ length: 30 }, (_, i) =>
    `int n${i} = ${i}; char c${i} = 'x'; const char *s${i} = "s"; // c\n#define D${i}`).join('\n'));
  const file = join(work, 'chosen.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'),
    ['--mark-lines=3-5,9', '--first-line=1'], { input: source }));
  for (const colorScheme of ['light', 'dark']) {
    const label = `morvel-html5 --mark-lines, ${colorScheme}`;
    const context = await browser.newContext({ colorScheme });
    const page = await context.newPage();
    await page.goto(`${pathToFileURL(file).href}#L4`);
    const seen = await page.evaluate(() => {
      const band = (a) => getComputedStyle(a, '::after').backgroundColor;
      const anchors = [...document.querySelectorAll('pre.code a')];
      const pre = document.querySelector('pre.code');
      const colour = (selector) => getComputedStyle(pre.querySelector(selector)).color;
      return { chosen: anchors.filter((a) => a.classList.contains('chosen')).map((a) => a.id),
        bands: anchors.slice(0, 10).map(band), number: getComputedStyle(anchors[2]).color,
        colours: [getComputedStyle(pre).color, colour('strong.keyword'), colour('em.comment'),
          colour('span.string'), colour('span.number'), colour('span.char'),
          colour('span.directive')] };
    });
    const [plain, , second, third, target] = [seen.bands[0], seen.bands[1], seen.bands[2],
      seen.bands[4], seen.bands[3]];
    check(`${label}: lines 3-5 and 9 chosen`, seen.chosen.join() === 'L3,L4,L5,L9', seen.chosen.join());
    check(`${label}: a band of their own, the address's over it`, plain === 'rgba(0, 0, 0, 0)' &&
      second === third && second !== plain && target !== second && target !== plain &&
      seen.bands[8] === second, JSON.stringify(seen.bands));
    for (const colour of [...seen.colours, seen.number]) {
      const ratio = contrast(colour, second);
      check(`${label}: ${colour} on the chosen band, ${ratio.toFixed(2)}:1`, ratio >= 4.5);
    }
    await context.close();
  }
}

// --first-line: the numbers start where it says, and so do the addresses.
async function checkFirstLine(browser, work) {
  const file = join(work, 'first-line.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'), ['--first-line=41'],
    { input: Buffer.from('int a;\nint b;\nint c;\n') }));
  const page = await browser.newPage();
  await page.goto(`${pathToFileURL(file).href}#L42`);
  const seen = await page.evaluate(() => {
    const target = document.querySelector(':target');
    return { target: target ? target.id : null,
      ids: [...document.querySelectorAll('pre.code a')].map((a) => a.id).join(),
      reset: getComputedStyle(document.querySelector('pre.code .lines').firstElementChild).counterReset,
      band: target ? getComputedStyle(target, '::after').backgroundColor : null };
  });
  check('--first-line=41: lines 41 to 43, the count starting after 40, #L42 marked',
    seen.ids === 'L41,L42,L43' && seen.reset === 'n 40' && seen.target === 'L42' &&
    seen.band !== 'rgba(0, 0, 0, 0)', JSON.stringify(seen));
  await page.close();
}

// --wrap: a long line wraps at the block's width, nothing scrolls
// sideways, the rest of the line is indented, its number shown once.
async function checkWrap(browser, work) {
  const long = `int table[] = {${Array.from({ length: 300 }, (_, i) => i).join(', ')}};`;
  const file = join(work, 'wrap.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'), ['--wrap'],
    { input: Buffer.from(`// a long line\n${long}\nint x;\n`) }));
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(pathToFileURL(file).href);
  const seen = await page.evaluate(() => {
    const pre = document.querySelector('pre.code');
    const line = document.querySelectorAll('pre.code .line')[1];
    const anchor = line.querySelector('a');
    // The line's text, not its anchor, which stands at the block's left.
    const range = document.createRange();
    range.setStartAfter(anchor);
    range.setEnd(line, line.childNodes.length);
    const rows = [...range.getClientRects()].filter((r) => r.width > 0);
    return { scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth,
      pageWidth: document.scrollingElement.scrollWidth, viewport: innerWidth,
      rows: rows.map((r) => [Math.round(r.left), Math.round(r.top)]),
      anchorHeight: anchor.getBoundingClientRect().height, lineHeight: parseFloat(getComputedStyle(pre).lineHeight) };
  });
  const tops = [...new Set(seen.rows.map((r) => r[1]))];
  const lefts = (top) => Math.min(...seen.rows.filter((r) => r[1] === top).map((r) => r[0]));
  check('--wrap: the long line wraps, nothing scrolls sideways', tops.length > 3 &&
    seen.scrollWidth <= seen.clientWidth + 1 && seen.pageWidth <= seen.viewport, JSON.stringify(seen));
  check('--wrap: the rest of the line indented', tops.length > 1 && lefts(tops[1]) > lefts(tops[0]),
    JSON.stringify(seen.rows.slice(0, 4)));
  check('--wrap: its number shown once', seen.anchorHeight < 1.5 * seen.lineHeight,
    `${seen.anchorHeight} for rows of ${seen.lineHeight}`);
  await page.close();
}

async function checkFragments(browser, work) {
  const readme = readFileSync(join(here, '..', '..', 'README.md'), 'utf8');
  const recipe = readme.match(/```sh\n(build\/morvel-html5 --style -o code\.css &&\n[\s\S]*?)```/);
  check('the README has a fragments recipe', recipe !== null);
  if (!recipe) return;
  const folder = join(work, 'fragments');
  mkdirSync(folder);
  // As the README's first command leaves a clone: the programs in build/.
  symlinkSync(resolve(binDir), join(folder, 'build'));
  writeFileSync(join(folder, 'a.cpp'), 'int a;\n// a2\nreturn 3;\n');
  writeFileSync(join(folder, 'b.cpp'), 'int b;\n// b2\nreturn 4;\n');
  execFileSync('sh', ['-c', recipe[1]], { cwd: folder });
  const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(join(folder, 'page.html')).href}#b-L3`);
  await settled(page);
  const seen = await page.evaluate(() => {
    const blocks = [...document.querySelectorAll('pre.code')];
    const target = document.querySelector(':target');
    return {
      blocks: blocks.length,
      target: target ? target.id : null,
      inSecond: target ? blocks[1].contains(target) : false,
      background: target ? getComputedStyle(target, '::after').backgroundColor : null,
      styled: blocks.length ? getComputedStyle(blocks[0]).tabSize : null,
      texts: blocks.map((b) => b.textContent),
      a2: (() => {
        const a = document.getElementById('a-L2');
        const r = a.getBoundingClientRect();
        return { left: r.left, top: r.top, bottom: r.bottom,
          width: parseFloat(getComputedStyle(a, '::before').width) };
      })(),
    };
  });
  await checkAccessibility(browser, 'fragments in a page of their own',
    pathToFileURL(join(folder, 'page.html')).href);
  check('fragments: two blocks, the address marks b.cpp\'s third line', seen.blocks === 2 &&
    seen.target === 'b-L3' && seen.inSecond && seen.background !== 'rgba(0, 0, 0, 0)',
    JSON.stringify(seen));
  check('fragments: the linked style sheet applies', seen.styled === '8', seen.styled);
  check('fragments: each block holds its own code', seen.texts[0] === 'int a;\n// a2\nreturn 3;\n' &&
    seen.texts[1] === 'int b;\n// b2\nreturn 4;\n', JSON.stringify(seen.texts));
  await page.mouse.click(seen.a2.left - seen.a2.width / 2, (seen.a2.top + seen.a2.bottom) / 2);
  const hash = await page.evaluate(() => location.hash);
  check('fragments: a click on a number of the first block goes to its line', hash === '#a-L2',
    hash);
  await context.close();
}

// Two frames on: blocks of lines that the browser paints only in view have
// taken their own heights, so that what is measured is where it is drawn.
async function settled(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Whether the band of the line (its top and bottom) is drawn from the
// block's left edge to its right one: the text made transparent, the row in
// the line's middle, every pixel past the numbers' gutter its colour.
async function bandAcross(page, preBox, line, colour) {
  const style = await page.addStyleTag({ content:
    'pre.code, pre.code * { color: transparent !important; }' });
  const y = Math.round((line.top + line.bottom) / 2);
  const png = decodePng(await page.screenshot({ clip: { x: Math.ceil(preBox.left) + 1, y,
    width: Math.floor(preBox.right - preBox.left) - 3, height: 1 } }));
  await style.evaluate((element) => element.remove());
  const want = rgb(colour);
  let off = 0;
  for (let x = 0; x < png.width; x += 1) if (!near(png.at(x, 0), want)) off += 1;
  return { covered: off === 0, off, of: png.width };
}

// The numbers as Chromium draws them, read back by OCR from the number
// column of the page at the address's line (none: the top): they must be
// the lines' own, first from its first line on.
async function checkDrawnNumbers(browser, label, file, hash, first, options = {}) {
  if (!haveOcr()) {
    check(`${label}: numbers read back`, false, 'tesseract is not installed (Debian: tesseract-ocr)');
    return;
  }
  const context = await browser.newContext({ viewport: { width: 900, height: 400 },
    deviceScaleFactor: 2, colorScheme: options.colorScheme || 'light' });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(file).href}${hash ? `#${hash}` : ''}`, { timeout: 600000 });
  await settled(page);
  const count = options.lines || 5;
  // Where each of the first lines' numbers is drawn: left of the line's
  // first character, inside the block, a row at a time, so that a row on a
  // band of its own reads as well as the others.
  const rows = await page.evaluate(([id, n]) => {
    const start = id ? document.getElementById(id) : document.querySelector('pre.code a');
    const anchors = [...document.querySelectorAll('pre.code a')];
    const at = anchors.indexOf(start);
    const pre = document.querySelector('pre.code').getBoundingClientRect();
    return anchors.slice(at, at + n).map((a) => {
      let node = a.nextSibling;
      while (node && node.nodeType !== Node.TEXT_NODE) node = node.firstChild || node.nextSibling;
      const range = document.createRange();
      range.setStart(node, 0);
      range.setEnd(node, 1);
      const r = range.getBoundingClientRect();
      return { x: pre.left + 1, y: Math.max(0, r.top - 2), width: r.left - pre.left - 1,
        height: r.bottom - r.top + 4 };
    });
  }, [hash, count]);
  const read = [];
  for (const clip of rows) read.push(readNumbers(await page.screenshot({ clip }), '7')[0]);
  const want = Array.from({ length: count }, (_, i) => first + i);
  check(`${label}: the numbers drawn are the lines' own`,
    want.every((n, i) => read[i] === n), `read ${JSON.stringify(read)}, want ${want}`);
  await context.close();
}

// Every kind of page with numbers, read back as drawn: the first lines,
// --first-line, a 10-digit first line, --mark-lines, --wrap, dark, a
// fragment, and each printed page of a long file.
async function checkNumbersAsDrawn(browser, work) {
  const lines = Array.from({ length: 2500 }, (_, i) => `int value_${i + 1} = ${i}; // a comment`);
  const source = Buffer.from(`${lines.join('\n')}\n`);
  const page = (name, args) => {
    const file = join(work, `${name}.html`);
    writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'), args, { input: source }));
    return file;
  };
  const plain = page('drawn', []);
  await checkDrawnNumbers(browser, 'a page\'s first lines', plain, null, 1);
  await checkDrawnNumbers(browser, 'a page at #L1998, across blocks', plain, 'L1998', 1998);
  await checkDrawnNumbers(browser, 'dark', plain, 'L7', 7, { colorScheme: 'dark' });
  await checkDrawnNumbers(browser, '--first-line=120', page('drawn-120', ['--first-line=120']),
    'L1119', 1119);
  await checkDrawnNumbers(browser, 'a 10-digit first line',
    page('drawn-10', ['--first-line=1000000000']), null, 1000000000);
  await checkDrawnNumbers(browser, '--mark-lines', page('drawn-marked', ['--mark-lines=3-6']),
    null, 1);
  await checkDrawnNumbers(browser, '--wrap', page('drawn-wrap', ['--wrap']), 'L40', 40);
  // A fragment in a page of the user's own, with the sheet that --style writes.
  const fragmentPage = join(work, 'drawn-fragment.html');
  writeFileSync(fragmentPage, `<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8"><title>f</title><style>${
    execFileSync(join(binDir, 'morvel-html5'), ['--style'])}</style></head><body><p>Before.</p>${
    execFileSync(join(binDir, 'morvel-html5'), ['--fragment', '--id-prefix=f-'], { input: source })}</body></html>`);
  await checkDrawnNumbers(browser, 'a fragment', fragmentPage, 'f-L12', 12);

  // Printed: the first page holds the first lines, every page's first
  // numbers go on from the page before's last, no line cut.
  const context = await browser.newContext();
  const printing = await context.newPage();
  await printing.goto(pathToFileURL(plain).href);
  const pdf = await printing.pdf({ format: 'A4', margin: { top: '1cm', bottom: '1cm', left: '1cm', right: '1cm' } });
  await context.close();
  if (!haveOcr()) return;
  // The strip of the numbers at 200 dpi: 1 cm of margin is 79 pixels, the
  // column 9 characters of some 7 pixels at 200 dpi.
  const strip = { x: 80, y: 79, width: 120, height: 2180 };
  let next = 1;
  const wrong = [];
  const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page\b(?!s)/g) || []).length;
  for (let n = 1; n <= Math.min(pages, 4); n += 1) {
    const read = readPrintedNumbers(pdf, n, strip);
    if (read[0] !== next || read.some((v, i) => v !== next + i)) wrong.push(`page ${n}: ${read.slice(0, 4)}…${read.slice(-2)} after ${next - 1}`);
    next += read.length;
  }
  check('printed: page 1 starts with line 1, and each page goes on from the last, no line cut',
    wrong.length === 0 && next > 100, wrong.join('; '));
}

// Printed on Letter, a line wider than the paper wraps, where it would be
// cut: every word of it is in the PDF's text, and the numbers are each
// line's own, once, the continuation with none.
async function checkPrintedLongLine(browser, work) {
  const words = Array.from({ length: 34 }, (_, i) => `w${String(i + 1).padStart(2, '0')}`);
  const long = `int sum = ${words.join(' + ')}; // end`;
  const file = join(work, 'printed-long.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'),
    { input: Buffer.from(`int a;\n${long}\nint b;\n`) }));
  const context = await browser.newContext();
  const printing = await context.newPage();
  await printing.goto(pathToFileURL(file).href);
  const pdf = await printing.pdf({ format: 'Letter' });
  await context.close();
  const text = printedText(pdf);
  const missing = [...words, 'end'].filter((w) => !new RegExp(`\\b${w}\\b`).test(text));
  const numbered = text.split('\n').map((line) => line.trim()).filter((line) => line)
    .map((line) => (/^(\d+)\s/.exec(line) || [])[1]).map((n) => (n ? Number(n) : null));
  check(`printed on Letter, a ${long.length}-column line wraps whole`, missing.length === 0,
    `missing ${missing.join(' ')}: ${JSON.stringify(text)}`);
  check('printed: a wrapped line\'s number shown once, its continuation with none',
    JSON.stringify(numbered.filter((n) => n !== null)) === '[1,2,3]' && numbered[2] === null &&
    numbered.indexOf(3) > 3, `${JSON.stringify(numbered)}: ${JSON.stringify(text)}`);
}

// What a site's copy button takes from a --wrap page, whose lines are
// elements of their own: the source, line for line, as without --wrap.
async function checkWrapText(browser, work) {
  const source = 'a\nint b; // c\n\nd\n';
  const file = join(work, 'wrap-text.html');
  writeFileSync(file, execFileSync(join(binDir, 'morvel-html5'), ['--wrap'],
    { input: Buffer.from(source) }));
  const page = await browser.newPage();
  await page.goto(pathToFileURL(file).href);
  const texts = await page.evaluate(() => {
    const code = document.querySelector('pre.code code');
    return { inner: code.innerText, content: code.textContent };
  });
  await page.close();
  check('--wrap: innerText and textContent are the source, line for line',
    texts.inner === source && texts.content === source, JSON.stringify(texts));
}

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
      // The text a reader must see: the source, decoded, tabs as four spaces
      // where the program writes them so, and the line feed that ends the
      // block where the program adds one (morvel-html5 adds none).
      const decoded = new TextDecoder(program.decoder).decode(source);
      const text = (program.tabsAsSpaces ? decoded.replaceAll('\t', '    ') : decoded) +
        (program.name === 'html5' ? '' : '\n');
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
        check(`${label}: block's text colour`, seen.pre && seen.pre.color === program.text,
          JSON.stringify(seen.pre));
        const white = (c) => c === 'rgb(255, 255, 255)';
        const clear = (c) => c === 'rgba(0, 0, 0, 0)';
        if (program.styled) {
          check(`${label}: block on ${program.block || 'white'}`, seen.pre &&
            (program.block ? seen.pre.background === program.block : white(seen.pre.background)));
        } else {
          // No style sheet at all: the look is the tags' and the canvas stays white.
          check(`${label}: no style sheet, default canvas`, seen.styleSheets === 0 &&
            clear(seen.pre.background) && clear(seen.html.background));
        }
        check(`${label}: keywords found`, seen.keywords.length > 0);
        for (const k of seen.keywords) {
          check(`${label}: keyword ${k.text}`, program.keywords.has(k.text) &&
            Number(k.weight) >= 700 && k.color === program.keywordColour && k.fontStyle === 'normal',
            JSON.stringify(k));
        }
        check(`${label}: comments found`, seen.comments.length > 0);
        for (const c of seen.comments) {
          check(`${label}: comment ${c.text.slice(0, 20)}`, c.color === program.commentColour &&
            c.fontStyle === 'normal' && Number(c.weight) < 700, JSON.stringify(c));
        }
        if (fixture.startsWith('open_comment')) {
          const last = seen.comments[seen.comments.length - 1];
          const blockEnd = program.name === 'html5' ? '' : '\n';
          check(`${label}: open comment runs to the end`, last &&
            text.endsWith(`${last.text}${blockEnd}`) && last.text.startsWith('/*'));
        }
      }
    }
  }
  await checkNumberedLines(browser, work);
  await checkLongLines(browser, work);
  await checkBigPage(browser, work);
  await checkNumbersAsDrawn(browser, work);
  await checkPrintedLongLine(browser, work);
  await checkWrapText(browser, work);
  await checkChosenLines(browser, work);
  await checkWrap(browser, work);
  await checkFirstLine(browser, work);
  await checkFragments(browser, work);
  await checkDecoding(browser, binDir, check);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
