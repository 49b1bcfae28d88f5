// Finding and starting the Chromium that the browser tests and the pictures use.
import { execFileSync } from 'node:child_process';

// The Chromium on PATH, or the one CHROMIUM names; null when there is none.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// Headless, and without the background connections that a closed network refuses.
export function launch(chromium, executablePath) {
  return chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}
