// Browser checks of what a phone does to the web game besides playing it, in
// Debian's headless chromium:
//   context  level 2 (U D R U): one move, the WebGL context lost, two moves played
//            undrawn, the context restored, the last move wins and the result is drawn
//   hidden   the page hidden: no frame runs and the audio contexts are suspended;
//            shown again: both come back; at rest the effects' context stops, the theme's plays on
//   address  a bad ?ads= value is named on the page
// Screenshots and console logs go to OUT_DIR.
//   node web_life.mjs URL OUT_DIR
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchChromium } from './browser.mjs';

const [url, outDir] = process.argv.slice(2);
if (!url || !outDir) { console.error('usage: node web_life.mjs URL OUT_DIR'); process.exit(2); }
const checker = path.join(path.dirname(fileURLToPath(import.meta.url)), 'trace_check.py');
const browser = await launchChromium();
const fail = async (msg) => { console.error('web life: ' + msg); await browser.close(); process.exit(1); };

// A page of its own with its console in OUT_DIR/web-NAME.txt; trace(timeout, EXPECT...) as for trace_check.py.
async function open(name, query, viewport = { width: 390, height: 844 }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const log = `${outDir}/web-${name}.txt`;
  fs.writeFileSync(log, '');
  page.on('console', m => fs.appendFileSync(log, m.text() + '\n'));
  page.on('pageerror', e => fs.appendFileSync(log, 'pageerror: ' + e.message + '\n'));
  await page.goto(url + query);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 })
    .catch(async () => fail(`${name}: no first frame within 60 s; console:\n` + fs.readFileSync(log, 'utf8')));
  const trace = async (timeout, ...wanted) => {
    try {
      await promisify(execFile)('python3', [checker, log, String(timeout), ...wanted]);
    } catch (e) {
      await fail(`${name}: ` + (e.stderr || e.message).trim());
    }
  };
  // A plain console line (not a trace record) containing `text`.
  const line = async (timeout, text) => {
    for (let t = 0; t < timeout * 10; ++t) {
      if (fs.readFileSync(log, 'utf8').includes(text)) return;
      await page.waitForTimeout(100);
    }
    await fail(`${name}: no "${text}" on the console within ${timeout} s`);
  };
  return { context, page, trace, line, log };
}

const frames = page => page.evaluate(() => window.stackwayFrames || 0);
// The theme's context, then the effects' one.
const audioStates = page => page.evaluate(() => [window.stackwayAudio, window.stackwayEffects].filter(c => c).map(c => c.state));
// Headless chromium keeps every tab visible, so the page is told it is hidden the
// way a browser tells it; the display's frame callbacks go on meanwhile, so no
// frame while hidden is the game's own doing.
const setHidden = (page, hidden) => page.evaluate(h => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const moves = log => fs.readFileSync(log, 'utf8').split('\n').filter(l => l.includes('"name":"HasMove"')).length;

try {
  // Context loss in the middle of level 2.
  {
    const { context, page, trace, line, log } = await open('context', '?level=2&data=context&ads=off');
    await trace(20, 'event,name=StartNewLevel,levelStart=2');
    const key = async (k, n) => {
      await page.keyboard.press(k);
      for (let i = 0; i < 50 && moves(log) < n; ++i) await page.waitForTimeout(100);
      if (moves(log) < n) await fail(`context: ${k} made no move`);
      await page.waitForTimeout(900);  // the avatar's slide
    };
    await key('ArrowUp', 1);
    await page.evaluate(() => {
      window.loseContext = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
    });
    await line(10, 'stackway: the WebGL context was lost');
    await key('ArrowDown', 2);
    await key('ArrowRight', 3);
    await page.evaluate(() => window.loseContext.restoreContext());
    await line(10, 'stackway: the WebGL context is back');
    await page.waitForTimeout(500);
    await page.screenshot({ path: `${outDir}/web-context-restored.png` });
    await key('ArrowUp', 4);
    await trace(20, 'event,name=ShowResult,isWin=true', 'panel,name=ResultPanel,action=show');
    await page.waitForTimeout(1500);
    await page.screenshot({ path: `${outDir}/web-context-won.png` });
    if (fs.readFileSync(log, 'utf8').includes('pageerror')) await fail('context: the page threw; see web-context.txt');
    await context.close();
  }

  // Hidden: nothing runs, nothing sounds.
  {
    const { context, page, trace } = await open('hidden', '?level=2&data=hidden&ads=off');
    await trace(20, 'event,name=StartNewLevel,levelStart=2');
    await page.touchscreen.tap(195, 700);  // the gesture that lets audio start
    await page.keyboard.press('ArrowUp');  // something moving, so frames run
    await page.waitForTimeout(300);
    const running = await audioStates(page);
    if (running.join() !== 'running,running') await fail(`hidden: audio ${running.join(', ')} before hiding, not the theme's and the move's running`);
    await setHidden(page, true);
    await page.waitForTimeout(300);
    const before = await frames(page);
    await page.waitForTimeout(3000);
    const during = (await frames(page)) - before;
    const away = await audioStates(page);
    await setHidden(page, false);
    await page.waitForTimeout(1000);
    const after = (await frames(page)) - before - during;
    const back = await audioStates(page);
    console.log(`web life: hidden: ${during} frames in 3 s hidden (audio ${away.join(',')}), ${after} in 1 s shown (audio ${back.join(',')})`);
    if (during !== 0) await fail(`hidden: ${during} frames ran in 3 s while hidden`);
    if (!away.length || !away.every(s => s === 'suspended')) await fail(`hidden: audio ${away.join(', ')} while hidden`);
    if (after === 0) await fail('hidden: no frame after the page showed again');
    if (back[0] !== 'running') await fail(`hidden: audio ${back.join(', ')} after the page showed again`);
    // Nothing but the theme sounds: its context alone keeps running.
    let rest = back;
    for (let t = 0; t < 60 && rest.join() !== 'running,suspended'; t++) {
      await page.waitForTimeout(100);
      rest = await audioStates(page);
    }
    if (rest.join() !== 'running,suspended') await fail(`hidden: audio ${rest.join(', ')} 6 s after the last sound, not the theme's alone running`);
    await context.close();
  }
  // A bad setting in the address: a reload cannot mend it, so the page says which.
  {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
    const page = await context.newPage();
    await page.goto(url + '?ads=fill=2');
    const shown = await page.waitForFunction(() => {
      const t = document.getElementById('status').textContent;
      return t.includes('ads') && t;
    }, null, { timeout: 30000 }).then(h => h.jsonValue()).catch(() => null);
    if (!shown || !shown.includes('?ads=') || shown.includes('Reload'))
      await fail(`address: a bad ?ads= shows "${shown || 'nothing'}"`);
    await context.close();
  }
  console.log('web life: ok');
} finally {
  await browser.close();
}
