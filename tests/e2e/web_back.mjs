// Browser check of Back on a phone (390x844), by Escape and by the browser's own back:
// on the plain board it closes nothing; on the rate prompt that follows a level won by
// the x5 video it shows the board, never a stale result card; in the shop after the
// gift was given up it closes the shop and opens no second gift. Nothing is paid twice.
// On the way it takes the phone's screenshots: the focus ring on the result panel, the
// video's end card and then the coin flight after it closes, the shop with its coin
// balance and its preview after a buy, a select and a video unlock. Files go to OUT_DIR.
//   node web_back.mjs URL OUT_DIR
//   STACKWAY_MOVES  the solutions of levels 0 to 4, one line each (U D L R)
//   STACKWAY_SPOTS  JSON: name -> [x, y] in CSS pixels (shop, buy, select, video, close)
import fs from 'node:fs';
import { awaitRecords, focusOf, pressFocused } from './pad.mjs';
import { launchChromium } from './browser.mjs';

if (['--help', '-h'].includes(process.argv[2])) {
  console.log('usage: node web_back.mjs URL OUT_DIR   (STACKWAY_MOVES, STACKWAY_SPOTS)');
  process.exit(0);
}
const [url, outDir] = process.argv.slice(2);
const moves = (process.env.STACKWAY_MOVES || '').trim().split('\n').map(l => l.trim().split(/\s+/));
const spots = JSON.parse(process.env.STACKWAY_SPOTS || '{}');
if (!url || !outDir || moves.length < 5 || !spots.close) {
  console.error('usage: node web_back.mjs URL OUT_DIR   (STACKWAY_MOVES and STACKWAY_SPOTS set)');
  process.exit(2);
}
const browser = await launchChromium();
const fail = async (msg) => { console.error('web back: ' + msg); await browser.close(); process.exit(1); };
// No interstitial in the first hour; videos ready at once, two seconds long, closed by the player.
const ads = 'fill=1,latency=0.2,fail=0,video=2,autoclose=0,pacing=0,grace=3600';
const arrow = { U: 'ArrowUp', D: 'ArrowDown', L: 'ArrowLeft', R: 'ArrowRight' };

// One page on a store of its own; its console trace in OUT_DIR/web-back-NAME.txt.
async function open(name) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const log = `${outDir}/web-back-${name}.txt`;
  fs.writeFileSync(log, '');
  page.on('console', m => fs.appendFileSync(log, m.text() + '\n'));
  page.on('pageerror', e => fs.appendFileSync(log, 'pageerror: ' + e.message + '\n'));
  await page.goto(`${url}?level=0&data=${name}&ads=${encodeURIComponent(ads)}`);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail(`${name}: no first frame within 60 s`));
  const records = () => fs.readFileSync(log, 'utf8').split('\n').filter(l => l.startsWith('trace {'))
    .map(l => JSON.parse(l.slice(6)));
  const p = {
    page,
    records,
    mark: () => records().length,
    // Waits up to 20 s for the records, in order, after the first `from` ones.
    expect: async (from, ...wanted) => {
      const missing = await awaitRecords(page, records, from, wanted);
      if (missing) await fail(`${name}: no "${missing}" in ${log} within 20 s`);
    },
    until: async (timeout, what, from = 0) => {
      for (let t = 0; t < timeout * 10; ++t) {
        if (records().slice(from).some(what)) return;
        await page.waitForTimeout(100);
      }
    },
    shot: n => page.screenshot({ path: `${outDir}/${n}.png` }),
    tap: ([x, y]) => page.touchscreen.tap(x, y),
    key: async (k, wait = 300) => { await page.keyboard.press(k); await page.waitForTimeout(wait); },
    focus: (from = 0) => focusOf(records(), from),
    back: async () => { await page.goBack({ waitUntil: 'commit' }).catch(() => {}); await page.waitForTimeout(800); },
    coins: () => page.evaluate(n => {
      const prefs = JSON.parse(window.localStorage.getItem(`stackway.prefs.${n}`) || '{}');
      return prefs.Coin ? prefs.Coin.i : 0;
    }, name),
  };
  // Presses `key` until the ring is on the button `name`, then Enter.
  p.press = (name, key, from, enter = true) => pressFocused(name, {
    focus: () => p.focus(from), step: () => p.key(key, 300), press: () => p.key('Enter', 0), fail, by: key,
  }, enter);
  await p.until(20, r => r.type === 'event' && r.name === 'StartNewLevel');
  await page.waitForTimeout(500);
  return p;
}

const panelRecords = (records, name, action) => records.filter(r => r.type === 'panel' && r.name === name && r.action === action);

// Plays a level by its solution and waits for its result panel; returns the
// mark from before the moves.
async function win(p, level) {
  await p.expect(0, `event,name=StartNewLevel,levelStart=${level}`);
  await p.page.waitForTimeout(1000);  // the board settles before it takes a move
  const from = p.mark();
  for (const m of moves[level]) await p.key(arrow[m], 1200);
  await p.expect(from, 'event,name=ShowResult,isWin=true');
  return from;
}

// Level 0 by next, level 1 by the x5 video: the rate prompt opens at level 2.
async function toRatePrompt(p, shots) {
  let from = await win(p, 0);
  await p.press('ButtonNext', 'ArrowDown', from, false);  // next shows a second after the card
  if (shots) await p.shot('web-result-focus');
  await p.key('Enter', 0);
  from = await win(p, 1);
  // Up from next, once it shows: the player's own choice, which next's later
  // appearance would not take back.
  await p.press('ButtonNext', 'ArrowDown', from, false);
  await p.press('ButtonX5', 'ArrowUp', from);
  await p.until(20, r => r.type === 'ad' && r.what === 'RewardedVideoEnded', from);
  await p.page.waitForTimeout(300);
  if (shots) await p.shot('web-end-card');
  await p.tap(spots.close);
  if (shots) {
    await p.page.waitForTimeout(250);
    await p.shot('web-coin-flight');
  }
  await p.expect(from, 'ad,what=RewardedVideoClosed', 'pref,key=Coin,value=300', 'panel,name=RateUI,action=show');
  await p.page.waitForTimeout(500);
}

// After Back on the rate prompt: the prompt went, no result card came back, 300 coins once.
async function rateClosed(p, from, how) {
  await p.expect(from, 'panel,name=RateUI,action=hide');
  const after = p.records().slice(from);
  if (panelRecords(after, 'ResultPanel', 'show').length) await fail(`${how} on the rate prompt showed a result card again`);
  if (panelRecords(after, 'IngamePanel', 'hide').length) await fail(`${how} on the rate prompt hid the in-game panel`);
  if ((await p.coins()) !== 300) await fail(`${how} on the rate prompt: ${await p.coins()} coins, not 300`);
}

try {
  const a = await open('back-a');
  // The plain board: Escape, then the browser's back, close nothing.
  let from = a.mark();
  await a.key('Escape', 500);
  await a.back();
  if (panelRecords(a.records().slice(from), 'IngamePanel', 'hide').length) await fail('Back on the plain board hid the in-game panel');

  await toRatePrompt(a, true);
  from = a.mark();
  await a.key('Escape', 800);
  await rateClosed(a, from, 'Escape');

  // Levels 2 to 4; the gift after the fifth win is given up.
  for (const level of [2, 3, 4]) {
    const gift = await win(a, level);
    if (level === 4) {
      await a.expect(gift, 'panel,name=GiftPanel,action=show');
      await a.press('ButtonLoseIt', 'ArrowDown', gift);  // it shows once the box has opened
      await a.expect(gift, 'panel,name=GiftPanel,action=hide');
      await a.expect(gift, 'click,path=Hud/GiftPanel/Card/ButtonLoseIt');
    }
    await a.press('ButtonNext', 'ArrowDown', gift);
  }
  await a.expect(0, 'event,name=StartNewLevel,levelStart=5');
  from = a.mark();
  await a.tap(spots.shop);
  await a.page.waitForTimeout(1000);
  await a.key('Escape', 800);
  await a.expect(from, 'panel,name=ShopPanel,action=show', 'panel,name=ShopPanel,action=hide');
  // Again, for the screenshots, and out by the browser's back.
  await a.tap(spots.shop);
  await a.page.waitForTimeout(1000);
  await a.key('s', 1500);  // coins to spend; the counter counts up to them
  await a.shot('web-shop-coins');
  await a.tap(spots.buy);
  await a.page.waitForTimeout(1000);
  await a.shot('web-shop-buy');
  await a.tap(spots.select);
  await a.page.waitForTimeout(1000);
  await a.shot('web-shop-select');
  const video = a.mark();
  await a.tap(spots.video);
  await a.until(20, r => r.type === 'ad' && r.what === 'RewardedVideoEnded', video);
  await a.page.waitForTimeout(300);
  await a.tap(spots.close);
  await a.expect(video, 'ad,what=RewardedVideoClosed');
  await a.page.waitForTimeout(1000);
  await a.shot('web-shop-video');
  const owned = a.mark();
  await a.back();
  await a.expect(owned, 'panel,name=ShopPanel,action=hide');
  const afterGift = a.records().slice(from);
  if (panelRecords(afterGift, 'GiftPanel', 'show').length) await fail('Back in the shop after the gift opened another gift');
  if (panelRecords(afterGift, 'IngamePanel', 'hide').length) await fail('Back in the shop hid the in-game panel');
  if (a.records().slice(owned).some(r => r.type === 'pref' && r.key === 'PD')) await fail('Back in the shop granted an item');

  const b = await open('back-b');
  await toRatePrompt(b, false);
  from = b.mark();
  await b.back();
  await rateClosed(b, from, 'the browser\'s back');
  console.log('web back: ok (the plain board, the rate prompt after x5 and the shop after the gift, by Escape and by back)');
} finally {
  await browser.close();
}
