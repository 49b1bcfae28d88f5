// morvel-html5's decoders held to Chromium's TextDecoder: every byte, every
// pair of bytes (and EUC-JP's three-byte and ISO-2022-JP's escaped forms),
// each on a line of its own, give the text that the browser decodes, a
// U+FFFD span for each U+FFFD, and the characters a page may not hold back
// from their titles and pictures.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

const ENTITIES = { '&lt;': '<', '&gt;': '>', '&amp;': '&', '&quot;': '"' };

// The text of the code block, each span read back as what it stands for.
export function textOfPage(html) {
  const code = html.slice(html.indexOf('<code>'), html.lastIndexOf('</code>'));
  return code
    .replace(/<span class="bad" title="[0-9A-F ]+">\uFFFD<\/span>/g, '\uFFFD')
    .replace(/<span class="control" title="U\+([0-9A-F]+)">\uFFFD<\/span>/g,
      (_, cp) => String.fromCodePoint(parseInt(cp, 16)))
    // A bidirectional control, shown as its abbreviation and named.
    .replace(/<span class="control" title="U\+([0-9A-F]+) [A-Z -]+">[A-Z]{3}<\/span>/g,
      (_, cp) => String.fromCodePoint(parseInt(cp, 16)))
    .replace(/<span class="control">(.)<\/span>/gu,
      (_, picture) => String.fromCodePoint(picture === '\u2421' ? 0x7f : picture.codePointAt(0) - 0x2400))
    .replace(/<[^>]*>/g, '')
    .replace(/&(lt|gt|amp|quot);/g, (e) => ENTITIES[e]);
}

function lines(items) {
  const bytes = [];
  for (const item of items) bytes.push(...item, 0x0a);
  return Uint8Array.from(bytes);
}

const range = (low, high) => Array.from({ length: high - low + 1 }, (_, i) => low + i);
const ALL = range(0, 255);
const pairs = (first, second) => first.flatMap((a) => second.map((b) => [a, b]));

// Each encoding's inputs: lines of one case each. Where we part from
// Chromium 156, on purpose, no case goes: a line feed ends a line in every
// set of ISO-2022-JP and returns to ASCII (Chromium drops one after a lead
// byte, and keeps JIS-Roman and katakana over it), as the encodings test
// shows.
function inputs() {
  const singleAndPairs = [...ALL.map((b) => [b]), ...pairs(ALL, ALL)];
  const utf8 = [...singleAndPairs,
    ...pairs(range(0xe0, 0xf4), range(0x80, 0xbf)).map((p) => [...p, 0x80]),
    ...pairs(range(0xf0, 0xf4), range(0x80, 0xbf)).map((p) => [...p, 0xbf, 0xbf]),
    [0xef, 0xb7, 0x90], [0xef, 0xbf, 0xbe], [0xf4, 0x8f, 0xbf, 0xbf], [0xc2, 0x85]];
  const unit = (u, little) => (little ? [u & 0xff, u >> 8] : [u >> 8, u & 0xff]);
  const utf16 = (little) => {
    const cases = range(0, 0xffff).filter((u) => u !== 0x0a).map((u) => unit(u, little));
    cases.push([...unit(0xd83d, little), ...unit(0xde00, little)],
      [...unit(0xd83d, little), ...unit(0xd83d, little)], [...unit(0xdbff, little), 0x41]);
    // Each case ends with a line feed of two bytes.
    return cases.flatMap((c) => [...c, ...unit(0x0a, little)]);
  };
  const iso = [
    ...ALL.filter((b) => b !== 0x0a).map((b) => [b]),
    ...pairs(range(0x21, 0x7e), range(0x21, 0x7e)).map((p) => [0x1b, 0x24, 0x42, ...p, 0x1b, 0x28, 0x42]),
    ...range(0x00, 0x7f).filter((b) => b !== 0x0a && b !== 0x1b).map((b) => [0x1b, 0x28, 0x49, b, 0x1b, 0x28, 0x42]),
    ...range(0x00, 0x7f).filter((b) => b !== 0x0a && b !== 0x1b).map((b) => [0x1b, 0x28, 0x4a, b, 0x1b, 0x28, 0x42]),
    [0x1b, 0x24, 0x40, 0x30, 0x21, 0x1b, 0x28, 0x42], [0x1b, 0x28, 0x42, 0x1b, 0x28, 0x42],
    [0x1b, 0x28], [0x1b, 0x24, 0x42, 0x30, 0x1b, 0x28, 0x42], [0x1b, 0x5a]];
  return [
    ['utf-8', lines(utf8)],
    ['utf-16le', Uint8Array.from(utf16(true))],
    ['utf-16be', Uint8Array.from(utf16(false))],
    ['shift_jis', lines(singleAndPairs)],
    ['euc-jp', lines([...singleAndPairs,
      ...pairs(range(0xa1, 0xfe), range(0xa1, 0xfe)).map((p) => [0x8f, ...p]),
      ...ALL.map((b) => [0x8f, b]), ...ALL.map((b) => [0x8f, 0xa1, b])])],
    ['iso-2022-jp', lines(iso)],
    ['windows-1252', lines(singleAndPairs)],
  ];
}

export async function checkDecoding(browser, binDir, check) {
  const page = await browser.newPage();
  for (const [encoding, bytes] of inputs()) {
    const html = execFileSync(join(binDir, 'morvel-html5'), ['-l', 'text', '-e', encoding],
      { input: bytes, maxBuffer: 1 << 30, stdio: ['pipe', 'pipe', 'ignore'] }).toString('utf8');
    const ours = textOfPage(html);
    // Chromium keeps EUC-JP's JIS X 0212 flag set after 8F, a byte from A1
    // up and an ASCII byte, and reads a later pair by JIS X 0212; the
    // Encoding Standard clears it there, as we do: its lines are decoded
    // one at a time.
    const theirs = await page.evaluate(({ name, data, apart }) => {
      const all = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      if (!apart) return new TextDecoder(name).decode(all);
      const parts = [];
      for (let start = 0; start < all.length;) {
        const end = all.indexOf(0x0a, start);
        parts.push(new TextDecoder(name).decode(all.subarray(start, end)));
        start = end + 1;
      }
      return parts.join('\n') + '\n';
    }, { name: encoding, data: Buffer.from(bytes).toString('base64'), apart: encoding === 'euc-jp' });
    const ourLines = ours.split('\n');
    const theirLines = theirs.split('\n');
    const at = ourLines.findIndex((line, i) => line !== theirLines[i]);
    check(`decoding ${encoding}: every line as Chromium decodes it`,
      ours === theirs, at < 0 ? `${ourLines.length} lines for ${theirLines.length}` :
        `line ${at + 1}: ours ${JSON.stringify(ourLines.slice(at - 2, at + 2))}, Chromium's ${JSON.stringify(theirLines.slice(at - 2, at + 2))}`);
  }
  await page.close();
}
