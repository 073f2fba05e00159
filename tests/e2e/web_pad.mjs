// Browser check of the gamepad alone on a phone (390x844): a synthetic standard-mapping
// pad through the page's Gamepad API, connected once level 0 is at rest (and seen within
// a second), plays levels 0 to 5 from a fresh store, the d-pad
// swiping on the board and moving the focus ring in panels, A pressing, B as Back:
// next on the result panel, x5 once (the video closes itself), the gift given up when
// the bar fills, "maybe later" on the rate prompt; then on level 6, Y (Tab) until the ring
// is on the in-game panel's shop button, A opens the shop, the d-pad moves in it, B leaves
// it: the board and its in-game panel are back and nothing was granted; pulled out and
// connected again at rest, it is seen within a second and Y moves the ring. Files go to OUT_DIR.
//   node web_pad.mjs URL OUT_DIR
//   STACKWAY_MOVES  the solutions of levels 0 to 5, one line each (U D L R)
import fs from 'node:fs';
import { PAD, awaitRecords, focusOf, installPad, padPress, pressFocused } from './pad.mjs';
import { launchChromium } from './browser.mjs';

if (['--help', '-h'].includes(process.argv[2])) {
  console.log('usage: node web_pad.mjs URL OUT_DIR   (STACKWAY_MOVES)');
  process.exit(0);
}
const [url, outDir] = process.argv.slice(2);
const moves = (process.env.STACKWAY_MOVES || '').trim().split('\n').map(l => l.trim().split(/\s+/));
if (!url || !outDir || moves.length < 6) {
  console.error('usage: node web_pad.mjs URL OUT_DIR   (STACKWAY_MOVES set, six lines)');
  process.exit(2);
}
const browser = await launchChromium();
const log = `${outDir}/web-pad.txt`;
const records = () => fs.readFileSync(log, 'utf8').split('\n').filter(l => l.startsWith('trace {')).map(l => JSON.parse(l.slice(6)));
const fail = async (msg) => {
  const last = records().slice(-8).map(r => '  ' + JSON.stringify(r)).join('\n');
  console.error(`web pad: ${msg}; the last records:\n${last}`);
  await browser.close();
  process.exit(1);
};
// No interstitial in the first hour; videos ready at once, two seconds long, closing themselves.
const ads = 'fill=1,latency=0.2,fail=0,video=2,autoclose=1,pacing=0,grace=3600';

try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  fs.writeFileSync(log, '');
  page.on('console', m => fs.appendFileSync(log, m.text() + '\n'));
  page.on('pageerror', e => fs.appendFileSync(log, 'pageerror: ' + e.message + '\n'));
  await installPad(page, false);
  await page.goto(`${url}?level=0&data=pad&ads=${encodeURIComponent(ads)}`);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail('no first frame within 60 s'));

  const mark = () => records().length;
  // Waits up to 20 s for the records, in order, after the first `from` ones.
  const expect = async (from, ...wanted) => {
    const missing = await awaitRecords(page, records, from, wanted);
    if (missing) await fail(`no "${missing}" within 20 s`);
  };
  const pad = button => padPress(page, button);
  const said = (from, text) => fs.readFileSync(log, 'utf8').split('\n').slice(from).some(l => l.includes(text));
  const lines = () => fs.readFileSync(log, 'utf8').split('\n').length - 1;
  // Until the page runs no frames: a page at rest is where a pad is hardest to notice.
  const atRest = async () => {
    for (let t = 0, last = -1; t < 40; ++t) {
      const n = await page.evaluate(() => window.stackwayFrames || 0);
      if (n === last) return;
      last = n;
      await page.waitForTimeout(500);
    }
    await fail('the game did not come to rest within 20 s');
  };
  // Connects the pad to the page at rest; the game must read it within a second. The ms it took.
  const plug = async () => {
    await atRest();
    const from = lines(), t0 = Date.now();
    await page.evaluate(() => window.syntheticPadPlug(true));
    while (!said(from, 'stackway: a gamepad is connected')) {
      if (Date.now() - t0 > 5000) await fail('a pad connected at rest was not seen within 5 s');
      await page.waitForTimeout(10);
    }
    const ms = Date.now() - t0;
    if (ms > 1000) await fail(`a pad connected at rest was seen after ${ms} ms, not within a second`);
    return ms;
  };
  // Steps the ring by the pad's button `by` (a d-pad direction or Y) until it is on the button `name`, then A unless told not to.
  const press = (name, by, from, a = true) => pressFocused(name, {
    focus: () => focusOf(records(), from),
    step: async () => { await pad(PAD[by]); await page.waitForTimeout(200); },
    press: () => pad(PAD.A), fail, by: `the pad's ${by}`,
  }, a);
  const coins = () => page.evaluate(() => {
    const prefs = JSON.parse(window.localStorage.getItem('stackway.prefs.pad') || '{}');
    return prefs.Coin ? prefs.Coin.i : 0;
  });
  const win = async (level) => {
    await expect(0, `event,name=StartNewLevel,levelStart=${level}`);
    await page.waitForTimeout(1000);  // the board settles before it takes a move
    const from = mark();
    for (const m of moves[level]) {
      await pad(PAD[m]);
      await page.waitForTimeout(1000);
    }
    await expect(from, 'event,name=ShowResult,isWin=true');
    return from;
  };

  // B on the plain board closes nothing.
  await expect(0, 'event,name=StartNewLevel,levelStart=0');
  const firstSeen = await plug();
  let from = mark();
  await pad(PAD.B);
  await page.waitForTimeout(800);
  if (records().slice(from).some(r => r.type === 'panel' && r.name === 'IngamePanel' && r.action === 'hide'))
    await fail('B on the plain board hid the in-game panel');
  for (let level = 0; level <= 5; ++level) {
    from = await win(level);
    if (level === 4) {
      await expect(from, 'panel,name=GiftPanel,action=show');
      await press('ButtonLoseIt', 'D', from);  // it shows once the box has opened
      await expect(from, 'panel,name=GiftPanel,action=hide');
      await expect(from, 'click,path=Hud/GiftPanel/Card/ButtonLoseIt');
    }
    if (level === 1) {
      await press('ButtonNext', 'D', from, false);  // next shows a second after the card
      await press('ButtonX5', 'U', from);
      await expect(from, 'ad,what=RewardedVideoEnded', 'ad,what=RewardedVideoClosed', 'pref,key=Coin,value=300',
                   'panel,name=RateUI,action=show');
      await page.waitForTimeout(500);
      await press('ButtonMaybe', 'D', from);
      await expect(from, 'panel,name=RateUI,action=hide');
    } else {
      await press('ButtonNext', 'D', from);
      await expect(from, 'click,path=Hud/ResultPanel/Card/ButtonNext');
    }
  }
  await expect(0, 'event,name=StartNewLevel,levelStart=6');

  // The shop from the in-game panel, by Y and A; the d-pad moves in it and B leaves it.
  await page.waitForTimeout(1000);
  const balance = await coins();
  from = mark();
  await press('ButtonShop', 'Y', from);
  await expect(from, 'panel,name=ShopPanel,action=show');
  await page.waitForTimeout(1000);
  const inShop = mark();
  const shopRing = () => new Set(records().slice(from).filter(r => r.type === 'focus' && r.path.startsWith('Hud/ShopPanel/')).map(r => r.path));
  for (const d of ['D', 'D', 'R', 'D']) {
    await pad(PAD[d]);
    await page.waitForTimeout(300);
  }
  const visited = shopRing();
  if (visited.size < 2) await fail(`the d-pad did not move the ring in the shop (it was on ${[...visited].join(', ') || 'nothing'})`);
  await pad(PAD.B);
  await expect(inShop, 'panel,name=ShopPanel,action=hide');
  // Y again: the ring is on the in-game panel, over the board.
  const back = mark();
  await pad(PAD.Y);
  await page.waitForTimeout(500);
  if (!focusOf(records(), back).startsWith('Hud/IngamePanel/'))
    await fail(`after the shop Y put the ring on "${focusOf(records(), back)}", not on the in-game panel`);
  await page.screenshot({ path: `${outDir}/web-pad-board.png` });
  // Pulled out, it is let go; connected again at rest, it plays at once.
  const pulled = lines();
  await page.evaluate(() => window.syntheticPadPlug(false));
  for (let t = 0; !said(pulled, 'stackway: the gamepad is gone'); ++t) {
    if (t > 50) await fail('a pulled pad was not let go within 5 s');
    await page.waitForTimeout(100);
  }
  const againSeen = await plug();
  const again = mark();
  await pad(PAD.Y);
  await expect(again, 'focus');
  const after = records().slice(from);
  if (after.some(r => r.type === 'panel' && r.name === 'IngamePanel' && r.action === 'hide')) await fail('the shop by the pad hid the in-game panel');
  if (after.some(r => r.type === 'pref' && (r.key === 'PD' || r.key === 'Coin'))) await fail('the shop by the pad granted or charged something');
  if ((await coins()) !== balance) await fail(`the shop by the pad: ${await coins()} coins, not ${balance}`);
  console.log(`web pad: ok (levels 0 to 5 by the gamepad alone: next, x5, the gift, the rate prompt; the shop by Y and A, ${visited.size} of its buttons by the d-pad, out by B; seen ${firstSeen} ms after it was connected at rest, ${againSeen} ms after it was connected again)`);
} finally {
  await browser.close();
}
