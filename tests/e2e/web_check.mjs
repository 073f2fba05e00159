// Browser check of the web build: loads the page in Debian's headless chromium
// (SwiftShader WebGL), waits for the first frame, checks a board is drawn,
// swipes by touch and checks the picture changed. Screenshots go to OUT_DIR.
//   node web_check.mjs URL OUT_DIR
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

const [url, outDir = '/tmp'] = process.argv.slice(2);
if (!url) { console.error('usage: node web_check.mjs URL OUT_DIR'); process.exit(2); }
const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--enable-unsafe-swiftshader', '--use-gl=angle', '--use-angle=swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath, headless: true, args });
const fail = async (msg) => { console.error('web check: ' + msg); await browser.close(); process.exit(1); };
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const logs = [];
  page.on('console', m => logs.push(m.text()));
  page.on('pageerror', e => logs.push('pageerror: ' + e.message));
  const t0 = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail('no first frame within 60 s; console:\n' + logs.join('\n')));
  console.log(`web check: first frame after ${Date.now() - t0} ms`);
  await page.waitForTimeout(500);
  const before = await page.screenshot({ path: `${outDir}/web-before.png` });
  // A touch swipe to the right across the middle of the canvas, through CDP touch events.
  const cdp = await context.newCDPSession(page);
  const y = 500, pts = [100, 140, 180, 220, 260];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: pts[0], y }] });
  for (const x of pts.slice(1)) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(1200);
  const after = await page.screenshot({ path: `${outDir}/web-after.png` });
  const scrolled = await page.evaluate(() => window.scrollY + document.scrollingElement.scrollTop);
  if (scrolled !== 0) await fail('the page scrolled on a swipe');
  if (Buffer.compare(before, after) === 0) await fail('nothing changed on screen after a swipe');
  fs.writeFileSync(`${outDir}/web-console.txt`, logs.join('\n') + '\n');
  console.log('web check: ok');
} finally {
  await browser.close();
}
