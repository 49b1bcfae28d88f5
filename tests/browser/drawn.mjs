// What Chromium drew, read back: the pixels of a screenshot, and the
// numbers in it as OCR (Debian's tesseract-ocr) reads them.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

// The pixels of a PNG of 8-bit RGB or RGBA, as Chromium writes them:
// { width, height, at(x, y) -> [r, g, b] }.
export function decodePng(png) {
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6)) throw new Error('not 8-bit RGB(A)');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x += 1) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return {
    width,
    height,
    at: (x, y) => [...pixels.subarray(y * stride + x * channels, y * stride + x * channels + 3)],
  };
}

// 'rgb(255, 243, 176)' as [255, 243, 176].
export function rgb(css) {
  return css.match(/\d+/g).slice(0, 3).map(Number);
}

// Whether a pixel is the colour, within what anti-aliasing and colour
// management may move it.
export function near(pixel, colour) {
  return pixel.every((v, i) => Math.abs(v - colour[i]) <= 3);
}

// Whether tesseract is at hand.
export function haveOcr() {
  try {
    execFileSync('tesseract', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// The numbers OCR reads in a PNG (a column of line numbers, or one row of
// it: page segmentation mode 7), in order.
export function readNumbers(png, mode = '6') {
  const folder = mkdtempSync(join(tmpdir(), 'morvel-ocr-'));
  try {
    const file = join(folder, 'numbers.png');
    writeFileSync(file, png);
    const text = execFileSync('tesseract', [file, '-', '--psm', mode, '-c',
      'tessedit_char_whitelist=0123456789'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
    return text.split(/\s+/).filter(Boolean).map(Number);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The numbers printed in a strip of a PDF's page (x, y, width, height in
// pixels at 200 dpi): poppler-utils' pdftoppm draws that strip, OCR reads it.
export function readPrintedNumbers(pdf, page, strip) {
  const folder = mkdtempSync(join(tmpdir(), 'morvel-pdf-'));
  try {
    const file = join(folder, 'page.pdf');
    writeFileSync(file, pdf);
    execFileSync('pdftoppm', ['-r', '200', '-f', String(page), '-l', String(page), '-x',
      String(strip.x), '-y', String(strip.y), '-W', String(strip.width), '-H',
      String(strip.height), '-png', file, join(folder, 'strip')]);
    // pdftoppm numbers the file with as many digits as the page count has.
    const drawn = readdirSync(folder).find((name) => name.startsWith('strip'));
    return readNumbers(readFileSync(join(folder, drawn)));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The text of a PDF, as pdftotext lays it out.
export function printedText(pdf) {
  const folder = mkdtempSync(join(tmpdir(), 'morvel-pdf-'));
  try {
    const file = join(folder, 'page.pdf');
    writeFileSync(file, pdf);
    return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The number of pages in a PDF.
export function pageCount(pdf) {
  return (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
}
