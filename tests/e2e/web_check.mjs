// Browser check of the web game in Debian's headless chromium (SwiftShader WebGL):
// loads ?level=0 in a store of its own (data=e2e), waits for the first frame, swipes
// up by touch, and reads the console trace ("trace {...}" lines) with trace_check.py
// for the expected records, and what the page announces to a screen reader as level 0
// starts, is won and pays; taps next on the result panel (EXPECT after "--": what
// that tap leads to), and closes the interstitial that follows by a tap on its close
// button; then checks that the page did not scroll or zoom, that audio started with
// the first touch, that a pinch and a cancelled touch move nothing, that the store
// survives a reload, that ?level without data leaves the player's own store alone,
// and that the page asked for nothing missing. Files go to OUT_DIR.
//   node web_check.mjs URL OUT_DIR EXPECT... -- EXPECT...   (EXPECT as for trace_check.py)
//   STACKWAY_ADS=SETTINGS   the simulated ad network (?ads=SETTINGS)
//   STACKWAY_NEXT="X Y"     where next lies on the result panel, in CSS pixels
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { PAD, installPad, padPress } from './pad.mjs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchChromium } from './browser.mjs';

if (['--help', '-h'].includes(process.argv[2])) {
  console.log('usage: node web_check.mjs URL OUT_DIR EXPECT... -- EXPECT...   (EXPECT as for trace_check.py)');
  process.exit(0);
}
const [url, outDir, ...rest] = process.argv.slice(2);
const split = rest.indexOf('--');
const expects = split < 0 ? rest : rest.slice(0, split);
const afterNext = split < 0 ? [] : rest.slice(split + 1);
// Where next lies on the result panel, in CSS pixels, as the game lays it out under the same ads.
const nextAt = (process.env.STACKWAY_NEXT || '').trim().split(/\s+/).map(Number);
if (!url || !outDir || nextAt.length !== 2 || nextAt.some(Number.isNaN)) {
  console.error('usage: node web_check.mjs URL OUT_DIR EXPECT...   (STACKWAY_NEXT="X Y" set)');
  process.exit(2);
}
const checker = path.join(path.dirname(fileURLToPath(import.meta.url)), 'trace_check.py');
// Audio must wait for a gesture, as on a phone; Playwright would allow it without one.
const browser = await launchChromium({ args: ['--autoplay-policy=user-gesture-required'], ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'] });
let logFile = `${outDir}/web-console.txt`;
const fail = async (msg) => { console.error('web check: ' + msg); await browser.close(); process.exit(1); };
// Waits for the records in the console log so far; the reason on failure comes from the checker.
const expectTrace = async (timeout, ...wanted) => {
  try {
    await promisify(execFile)('python3', [checker, logFile, String(timeout), ...wanted]);
  } catch (e) {
    await fail((e.stderr || e.message).trim());
  }
};
try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const missing = [];
  page.on('response', r => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
  fs.writeFileSync(logFile, '');
  page.on('console', m => fs.appendFileSync(logFile, m.text() + '\n'));
  page.on('pageerror', e => fs.appendFileSync(logFile, 'pageerror: ' + e.message + '\n'));
  const audioStates = () => page.evaluate(() => window.stackwayAudio ? [window.stackwayAudio.state] : []);
  const t0 = Date.now();
  const ads = process.env.STACKWAY_ADS ? '&ads=' + encodeURIComponent(process.env.STACKWAY_ADS) : '';
  await page.goto(url + '?level=0&data=e2e' + ads);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail('no first frame within 60 s; console:\n' + fs.readFileSync(logFile, 'utf8')));
  console.log(`web check: first frame after ${Date.now() - t0} ms`);
  await expectTrace(20, 'event,name=StartNewLevel,levelStart=0');
  // What a screen reader hears: the live region says what changed, the canvas's name what is on screen.
  const heard = async (what, said, named) => page.waitForFunction(([said, named]) =>
    document.getElementById('announce').textContent.includes(said) &&
    document.getElementById('canvas').getAttribute('aria-label').includes(named), [said, named], { timeout: 10000 })
    .catch(async () => fail(`${what}: the page announced "${await page.textContent('#announce')}" and names the canvas ` +
                            `"${await page.getAttribute('#canvas', 'aria-label')}", not "${said}" and "${named}"`));
  await heard('level 0 started', 'Level 0.', 'Level 0, 0 coins');
  await page.waitForTimeout(500);
  await page.screenshot({ path: `${outDir}/web-before.png` });
  const audioBefore = await audioStates();

  // A touch swipe up the middle of the canvas, through CDP touch events.
  const cdp = await context.newCDPSession(page);
  const x = 195;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y: 620 }] });
  for (const y of [580, 530, 480, 430, 380]) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await expectTrace(30, ...expects);
  await heard('level 0 won', 'Level complete!', 'Level 0');
  await page.waitForTimeout(1500);  // next appears a second after the result
  await page.screenshot({ path: `${outDir}/web-result.png` });
  await page.touchscreen.tap(nextAt[0], nextAt[1]);
  await expectTrace(20, ...afterNext, 'ad,what=ShowInterstitial', 'ad,what=InterstitialOpened');
  await heard('next paid', 'Coins: 50.', '50 coins');
  // Its close button comes after 2 s, in the card's top right corner: on the 390x844
  // viewport (780x1688 pixels, 0.8 pixels per canvas unit) centred at (327, 201).
  await page.waitForTimeout(2500);
  await page.screenshot({ path: `${outDir}/web-interstitial.png` });
  await page.touchscreen.tap(327, 201);
  await expectTrace(20, 'ad,what=Close', 'ad,what=InterstitialClosed', 'event,name=StartNewLevel,levelStart=1');
  await page.screenshot({ path: `${outDir}/web-after.png` });

  const view = await page.evaluate(() => ({
    scroll: window.scrollX + window.scrollY + document.scrollingElement.scrollTop,
    zoom: window.visualViewport ? window.visualViewport.scale : 1,
  }));
  if (view.scroll !== 0) await fail(`the page scrolled on a swipe (by ${view.scroll} px)`);
  if (Math.abs(view.zoom - 1) > 1e-3) await fail(`the page zoomed on a swipe (scale ${view.zoom})`);
  const audioAfter = await audioStates();
  if (!audioAfter.length) await fail('no audio context on the page');
  if (!audioAfter.every(s => s === 'running')) await fail(`audio did not start with the first touch (state ${audioAfter.join(', ')})`);
  if (audioBefore.length && audioBefore.every(s => s === 'running')) console.log('web check: note: audio was running before the first touch (the browser allowed it)');

  // A swipe is one finger, pressed and released: a pinch, or a touch the system
  // cancels after it crossed the threshold, moves nothing.
  const moves = () => fs.readFileSync(logFile, 'utf8').split('\n').filter(l => l.includes('"name":"HasMove"')).length;
  const movesBefore = moves();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 150, y: 500, id: 1 }, { x: 240, y: 500, id: 2 }] });
  for (const d of [20, 50, 90, 130]) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 150 - d, y: 500 - d, id: 1 }, { x: 240 + d, y: 500 + d, id: 2 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y: 620 }] });
  for (const y of [560, 480, 400]) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  await page.waitForTimeout(1500);
  if (moves() !== movesBefore) await fail(`a pinch or a cancelled touch moved the avatar (${moves() - movesBefore} moves)`);

  // The won level is stored: a reload without ?level plays level 1.
  const stored = await page.evaluate(() => window.localStorage.getItem('stackway.prefs.e2e'));
  if (!stored || !stored.includes('levelUnlock')) await fail(`no levelUnlock in localStorage["stackway.prefs.e2e"] (${stored})`);
  logFile = `${outDir}/web-console-reload.txt`;
  fs.writeFileSync(logFile, '');
  // From here on a synthetic gamepad (standard mapping) stands in the page's Gamepad API.
  await installPad(page);
  await page.goto(url + '?data=e2e');
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail('no first frame after the reload'));
  await expectTrace(20, 'run', 'event,name=StartNewLevel,levelStart=1');
  if (process.env.STACKWAY_PAD_MOVES) {
    // Level 1 by the gamepad alone (STACKWAY_PAD_MOVES: its solution, as U D L R): B on the
    // board closes nothing, the d-pad moves, a d-pad press on the result panel shows the
    // focus ring, A takes next.
    const pad = button => padPress(page, button, 150);
    await pad(PAD.B);
    for (const m of process.env.STACKWAY_PAD_MOVES.trim().split(/\s+/)) {
      const before = moves();
      await pad(PAD[m]);
      for (let i = 0; i < 50 && moves() === before; ++i) await page.waitForTimeout(100);
      if (moves() === before) await fail(`the d-pad's ${m} made no move`);
      await page.waitForTimeout(1000);
    }
    await expectTrace(20, 'event,name=ShowResult,isWin=true', 'panel,name=ResultPanel,action=show');
    await page.waitForTimeout(1500);
    await pad(PAD.D);
    await page.screenshot({ path: `${outDir}/web-result-focus.png` });
    await pad(PAD.A);
    await expectTrace(20, 'click,path=Hud/ResultPanel/Card/ButtonNext', 'event,name=CoinChange,numberChange=100');
    const hud = fs.readFileSync(logFile, 'utf8').split('\n').filter(l => l.includes('"name":"IngamePanel","action":"hide"'));
    if (hud.length) await fail('B on the plain board hid the in-game panel');
    console.log('web check: the gamepad played level 1 and took next');
  }

  // ?level without data plays in a temporary store: the player's own is never written.
  logFile = `${outDir}/web-console-level.txt`;
  fs.writeFileSync(logFile, '');
  await page.goto(url + '?level=5');
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail('no first frame with ?level=5'));
  await expectTrace(20, 'run,store=temporary', 'event,name=StartNewLevel,levelStart=5');
  const own = await page.evaluate(() => window.localStorage.getItem('stackway.prefs'));
  if (own !== null) await fail(`?level=5 wrote the player's own store: ${own}`);
  if (missing.length) await fail(`the page asked for what is not there: ${missing.join(', ')}`);
  console.log(`web check: ok (audio ${audioBefore.join(',') || 'none'} -> ${audioAfter.join(',')}; level 1 after the reload)`);
} finally {
  await browser.close();
}
