// Browser check of the hint: on levels 0, 40 and 74, in a store of their own,
// taps the in-game Hint button, lets its rewarded video play out (a one-second
// video that closes itself), then swipes whatever move the traced hint names,
// tapping Hint again before every move, until the level is won. Passes when
// every level is won by the hints alone, the first hint is the level tool's
// first move (given on the command line) and one video paid for each level.
//   node web_hints.mjs URL OUT_DIR LEVEL=FIRST_MOVE...   (e.g. 0=up 40=up 74=up)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';

const [url, outDir, ...levels] = process.argv.slice(2);
if (!url || !outDir || !levels.length) { console.error('usage: node web_hints.mjs URL OUT_DIR LEVEL=FIRST_MOVE...'); process.exit(2); }
const browser = await launchChromium();
const fail = async (msg) => { console.error('web hints: ' + msg); await browser.close(); process.exit(1); };
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const panel = JSON.parse(fs.readFileSync(path.join(root, 'assets', 'UI', 'IngamePanel.json'), 'utf8'));
const hint = panel.children.find(c => c.name === 'ButtonHint').components.find(c => c.type === 'RectTransform');
const vw = 390, vh = 844;
const scale = Math.sqrt((vw / 1080) * (vh / 1920));  // the HUD's scaler matches width and height halfway
// Anchored to the top left, pivot top left.
const hintAt = { x: (hint.anchoredPosition[0] + hint.sizeDelta[0] / 2) * scale, y: (-hint.anchoredPosition[1] + hint.sizeDelta[1] / 2) * scale };
const swipes = { up: [[195, 620], [195, 380]], down: [[195, 380], [195, 620]], left: [[310, 500], [80, 500]], right: [[80, 500], [310, 500]] };
try {
  const context = await browser.newContext({ viewport: { width: vw, height: vh }, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  for (const entry of levels) {
    const [level, first] = entry.split('=');
    const records = [];
    const page = await context.newPage();
    page.on('console', m => {
      const t = m.text();
      if (t.startsWith('trace ')) try { records.push(JSON.parse(t.slice(6))); } catch { /* not a record */ }
    });
    const ads = encodeURIComponent('fill=1,latency=0,fail=0,video=1,autoclose=1');
    await page.goto(`${url}?level=${level}&data=hints${level}&ads=${ads}`);
    await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
      .catch(async () => fail(`level ${level}: no first frame within 60 s`));
    const cdp = await context.newCDPSession(page);
    const count = type => records.filter(r => r.type === type).length;
    const until = async (what, test, seconds) => {
      for (const end = Date.now() + seconds * 1000; Date.now() < end; await page.waitForTimeout(50)) if (test()) return;
      await fail(`level ${level}: ${what} within ${seconds} s (${count('hint')} hints, ${count('move')} moves); last records:\n` +
                 records.slice(-12).map(r => JSON.stringify(r)).join('\n'));
    };
    await until('no level start', () => records.some(r => r.type === 'event' && r.name === 'StartNewLevel'), 20);
    await page.waitForTimeout(500);
    const won = () => records.some(r => r.type === 'event' && r.name === 'ShowResult' && r.isWin === true);
    const hinted = [], swiped = [];
    while (!won() && hinted.length < 100) {
      const before = count('hint');
      await page.touchscreen.tap(hintAt.x, hintAt.y);
      // After the winning move the result comes a second later, and Hint has nothing to show.
      await until('no hint after a tap on Hint', () => count('hint') > before || won(), 30);
      if (count('hint') === before) break;
      const move = records.filter(r => r.type === 'hint').at(-1).move;
      hinted.push(move);
      if (hinted.length === 1) {
        // The reward comes before the video closes; the overlay owns the input until it has.
        await until('the hint\'s video did not close', () => records.some(r => r.type === 'ad' && r.what === 'RewardedVideoClosed'), 10);
        await page.waitForTimeout(300);
        await page.screenshot({ path: `${outDir}/web-hint-${level}.png` });
      }
      // The hint answers for the board as the last slide leaves it, and can come
      // while a long slide still runs (the avatar travels 10 tiles a second, in
      // game time, which keeps to the page's clock above 4 frames a second); a
      // swipe then would be dropped as it is for a player, so wait the slide out.
      const last = records.filter(r => r.type === 'move').at(-1);
      const hintT = records.filter(r => r.type === 'hint').at(-1).t;
      if (last) {
        const left = last.t + last.steps / 10 + 0.2 - hintT;
        if (left > 0) await page.waitForTimeout(left * 1000);
      }
      const moves = count('move');
      const [[x0, y0], [x1, y1]] = swipes[move];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y: y0 }] });
      for (let i = 1; i <= 3; ++i)
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x0 + (x1 - x0) * i / 3, y: y0 + (y1 - y0) * i / 3 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await until(`the hinted swipe ${move} was not taken`, () => count('move') > moves, 10);
      swiped.push(records.filter(r => r.type === 'move').at(-1).dir);
      await page.waitForTimeout(600);  // the slide, before the next tap
    }
    await until('the level was not won', won, 10);
    const videos = records.filter(r => r.type === 'ad' && r.what === 'ShowRewardedVideo').length;
    if (hinted[0] !== first) await fail(`level ${level}: the first hint was ${hinted[0]}, the level tool says ${first}`);
    if (hinted.join() !== swiped.join()) await fail(`level ${level}: the moves were not the hints'`);
    if (videos !== 1) await fail(`level ${level}: ${videos} videos for the level's hints, not one`);
    console.log(`web hints: level ${level} won by ${hinted.length} hinted moves`);
    await page.close();
  }
  console.log('web hints: ok');
} finally {
  await browser.close();
}
