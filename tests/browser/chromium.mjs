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

// Headless, and without the background connections that a closed network
// refuses. A machine loaded by other work is slow, not wrong: every wait of
// its pages is bounded by minutes, not Playwright's 30 seconds.
const patience = 600000;
export async function launch(chromium, executablePath) {
  const browser = await chromium.launch({
    executablePath,
    timeout: patience,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const patient = (made) => {
    made.setDefaultTimeout(patience);
    made.setDefaultNavigationTimeout(patience);
    return made;
  };
  const newContext = browser.newContext.bind(browser);
  const newPage = browser.newPage.bind(browser);
  browser.newContext = async (options) => patient(await newContext(options));
  browser.newPage = async (options) => patient(await newPage(options));
  return browser;
}
