// Browser check of the gamepad alone on a phone (390x844): a synthetic standard-mapping
// pad through the page's Gamepad API plays levels 0 to 5 from a fresh store, the d-pad
// swiping on the board and moving the focus ring in panels, A pressing, B as Back:
// next on the result panel, x5 once (the video closes itself), the gift given up when
// the bar fills, "maybe later" on the rate prompt. Files go to OUT_DIR.
//   node web_pad.mjs URL OUT_DIR
//   STACKWAY_MOVES  the solutions of levels 0 to 5, one line each (U D L R)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

if (['--help', '-h'].includes(process.argv[2])) {
  console.log('usage: node web_pad.mjs URL OUT_DIR   (STACKWAY_MOVES)');
  process.exit(0);
}
const { chromium } = await import('playwright-core');
const [url, outDir] = process.argv.slice(2);
const moves = (process.env.STACKWAY_MOVES || '').trim().split('\n').map(l => l.trim().split(/\s+/));
if (!url || !outDir || moves.length < 6) {
  console.error('usage: node web_pad.mjs URL OUT_DIR   (STACKWAY_MOVES set, six lines)');
  process.exit(2);
}
const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--enable-unsafe-swiftshader', '--use-gl=angle', '--use-angle=swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath, headless: true, args });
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
const dpad = { U: 12, D: 13, L: 14, R: 15 }, A = 0, B = 1;

try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  fs.writeFileSync(log, '');
  page.on('console', m => fs.appendFileSync(log, m.text() + '\n'));
  page.on('pageerror', e => fs.appendFileSync(log, 'pageerror: ' + e.message + '\n'));
  await page.addInitScript(() => {
    const pad = { id: 'synthetic', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    window.syntheticPad = pad;
    navigator.getGamepads = () => [pad];
  });
  await page.goto(`${url}?level=0&data=pad&ads=${encodeURIComponent(ads)}`);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail('no first frame within 60 s'));

  const mark = () => records().length;
  const match = (r, w) => {
    const [type, ...conds] = w.split(',');
    return r.type === type && conds.every(c => { const [k, v] = c.split('='); return k in r && String(r[k]) === v; });
  };
  // Waits up to 20 s for the records, in order, after the first `from` ones.
  const expect = async (from, ...wanted) => {
    let missing = wanted[0];
    for (let t = 0; t < 200; ++t) {
      let i = 0;
      for (const r of records().slice(from)) if (i < wanted.length && match(r, wanted[i])) ++i;
      if (i === wanted.length) return;
      missing = wanted[i];
      await page.waitForTimeout(100);
    }
    await fail(`no "${missing}" within 20 s`);
  };
  // Held by the page's own clock, for a few of its slow frames: two calls from here can arrive together.
  const pad = async (button, hold = 250) => {
    await page.evaluate(([b, ms]) => new Promise(done => {
      const key = window.syntheticPad.buttons[b];
      key.pressed = true;
      setTimeout(() => { key.pressed = false; done(); }, ms);
    }), [button, hold]);
    await page.waitForTimeout(250);
  };
  const focus = from => {
    const f = records().slice(from).filter(r => r.type === 'focus');
    return f.length ? f[f.length - 1].path : '';
  };
  // Moves the ring by the d-pad until it is on the button `name`, then A unless told not to.
  const press = async (name, dir, from, a = true) => {
    for (let i = 0; i < 30; ++i) {
      if (focus(from).endsWith('/' + name)) {
        if (a) await pad(A);
        return;
      }
      await pad(dpad[dir]);
      await page.waitForTimeout(200);
    }
    await fail(`the ring did not reach ${name} by the d-pad's ${dir} (it is on "${focus(from)}")`);
  };
  const win = async (level) => {
    await expect(0, `event,name=StartNewLevel,levelStart=${level}`);
    await page.waitForTimeout(1000);  // the board settles before it takes a move
    const from = mark();
    for (const m of moves[level]) {
      await pad(dpad[m]);
      await page.waitForTimeout(1000);
    }
    await expect(from, 'event,name=ShowResult,isWin=true');
    return from;
  };

  // B on the plain board closes nothing.
  await expect(0, 'event,name=StartNewLevel,levelStart=0');
  let from = mark();
  await pad(B);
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
  console.log('web pad: ok (levels 0 to 5 by the gamepad alone: next, x5, the gift, the rate prompt)');
} finally {
  await browser.close();
}
