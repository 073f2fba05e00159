// CPU the web game uses while nothing moves, in Debian's headless chromium
// (SwiftShader WebGL): loads the page at level 0 in a throwaway store, lets the
// logo and the level's entrance finish, then samples the CPU time of every
// chromium process (page, GPU, browser) for a while and prints it as a share
// of one core, in all and by the kind of process (the browser's own polling of
// gamepads shows as "browser").
// With sound off (the player's setting, stored before the page loads) the theme
// loop is silent; with it on, a tap on the board (no button there) is the gesture
// that lets audio start, so the figure includes the theme's rendering, and the
// audio contexts' states at the end are printed to show it played.
//   node bench/web_idle_cpu.mjs URL [SECONDS] [on|off]
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
if (['--help', '-h'].includes(process.argv[2])) {
  console.log('usage: node bench/web_idle_cpu.mjs URL [SECONDS] [on|off]');
  process.exit(0);
}
const { chromium } = createRequire(path.join(here, '../tests/e2e/package.json'))('playwright-core');
const [url, secondsArg, sound = 'on'] = process.argv.slice(2);
if (!url) { console.error('usage: node web_idle_cpu.mjs URL [SECONDS]'); process.exit(2); }
const seconds = Number(secondsArg || 10);
const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--enable-unsafe-swiftshader', '--use-gl=angle', '--use-angle=swiftshader', '--autoplay-policy=user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
// Audio waits for a gesture, as on a phone, so what is measured is the game's loop, not its music.
const browser = await chromium.launch({ executablePath, headless: true, args, ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'] });

// utime + stime of every process this script started (the browser and its children), in
// clock ticks, in all and by chromium's --type (none: the browser process).
const ticks = () => {
  const stats = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const s = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      const type = (fs.readFileSync(`/proc/${d}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [0, 'browser'])[1];
      stats.set(Number(d), { ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12]), type });
    } catch { /* gone meanwhile */ }
  }
  const root = process.pid;
  const byType = { total: 0 };
  for (const [pid, s] of stats) {
    if (pid === root) continue;
    for (let p = s.ppid; p > 1 && stats.has(p); p = stats.get(p).ppid) {
      if (p === root) {
        byType.total += s.cpu;
        byType[s.type] = (byType[s.type] || 0) + s.cpu;
        break;
      }
    }
  }
  return byType;
};
const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

try {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  if (sound === 'off') {
    // Both the bench's own store and the default key, for builds that know no data=NAME.
    await context.addInitScript(() => {
      for (const key of ['stackway.prefs.bench', 'stackway.prefs']) localStorage.setItem(key, '{"isSound": {"i": 1}}');
    });
  }
  const page = await context.newPage();
  await page.goto(url + '?level=0&data=bench');
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 });
  if (sound === 'on') await page.touchscreen.tap(195, 700);
  await page.waitForTimeout(4000);  // the logo, the level's entrance, the hint
  const counts = () => page.evaluate(() => [window.stackwayFrames || 0, window.stackwayPresented || 0]);
  const [f0, p0] = await counts();
  const t0 = Date.now(), c0 = ticks();
  await page.waitForTimeout(seconds * 1000);
  const c1 = ticks(), wall = (Date.now() - t0) / 1000, cpu = (c1.total - c0.total) / hz;
  const byProcess = {};
  for (const type of Object.keys(c1).filter(t => t !== 'total' && t !== 'zygote'))
    byProcess[type] = Number((100 * (c1[type] - (c0[type] || 0)) / hz / wall).toFixed(2));
  const [f1, p1] = await counts();
  // The theme's context, and the effects' one where the page has it.
  const audio = await page.evaluate(() => (window.stackwayAudio ? window.stackwayAudio.state : 'none') +
    (window.stackwayEffects ? ', effects ' + window.stackwayEffects.state : ''));
  console.log(JSON.stringify({ url, sound, audio, seconds: Number(wall.toFixed(2)), cpuSeconds: Number(cpu.toFixed(3)),
    corePercent: Number((100 * cpu / wall).toFixed(2)), framesPerSecond: Number(((f1 - f0) / wall).toFixed(1)),
    presentedPerSecond: Number(((p1 - p0) / wall).toFixed(1)), byProcess }));
} finally {
  await browser.close();
}
