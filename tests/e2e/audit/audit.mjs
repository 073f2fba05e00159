// Audits of the served web game with Debian's chromium: Lighthouse (mobile, RUNS
// runs, the median of each category and of Total Blocking Time) and axe-core (every
// rule it runs by default) on the loaded game. Reports go to OUT_DIR; exit 1 when a
// category's median is below its floor or axe finds a violation.
//   node audit.mjs URL OUT_DIR [RUNS]
//   STACKWAY_AUDIT_FLOORS="accessibility=1,best-practices=1,seo=1"  the default; performance
//   is only reported unless given a floor, since it measures the machine's GL as much as
//   the game (software GL here makes each frame a long task)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { chromium } from '../node_modules/playwright-core/index.mjs';

const [url, outDir, runsArg] = process.argv.slice(2);
if (!url || !outDir) { console.error('usage: node audit.mjs URL OUT_DIR [RUNS]'); process.exit(2); }
const runs = Number(runsArg || 3);
const chromePath = '/usr/bin/chromium';
const flags = ['--headless=new', '--enable-unsafe-swiftshader', '--use-gl=angle', '--use-angle=swiftshader'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const floors = Object.fromEntries((process.env.STACKWAY_AUDIT_FLOORS || 'accessibility=1,best-practices=1,seo=1')
  .split(',').map(kv => kv.split('=')).map(([k, v]) => [k, Number(v)]));
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const scores = {};
const tbt = [];
const longest = [];
for (let i = 0; i < runs; ++i) {
  // A fresh browser a run: nothing cached, no worker installed.
  const chrome = await chromeLauncher.launch({ chromePath, chromeFlags: flags });
  try {
    const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', formFactor: 'mobile' });
    const lhr = result.lhr;
    fs.writeFileSync(`${outDir}/lighthouse-${i + 1}.json`, result.report);
    for (const [id, c] of Object.entries(lhr.categories)) (scores[id] ||= []).push(c.score);
    tbt.push(lhr.audits['total-blocking-time'].numericValue);
    const tasks = lhr.audits['long-tasks']?.details?.items || [];
    longest.push(tasks.length ? Math.max(...tasks.map(t => t.duration)) : 0);
    const failed = Object.values(lhr.categories).flatMap(c => c.auditRefs.filter(r => r.weight > 0)
      .map(r => lhr.audits[r.id]).filter(a => a.score !== null && a.score < 1).map(a => `${c.id}/${a.id} ${a.score}`));
    console.log(`audit: run ${i + 1}: ${Object.entries(lhr.categories).map(([id, c]) => `${id} ${c.score}`).join(', ')}; ` +
                `TBT ${Math.round(tbt[i])} ms; longest task ${Math.round(longest[i])} ms` +
                (failed.length ? `\n  below 1: ${failed.join(', ')}` : ''));
  } finally {
    await chrome.kill();
  }
}
const medians = Object.fromEntries(Object.entries(scores).map(([id, xs]) => [id, median(xs)]));
console.log(`audit: Lighthouse medians of ${runs}: ${Object.entries(medians).map(([id, s]) => `${id} ${s}`).join(', ')}; ` +
            `TBT ${Math.round(median(tbt))} ms; longest task ${Math.round(median(longest))} ms`);

// axe-core on the game as a player sees it: loaded, first frame drawn.
const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const browser = await chromium.launch({ executablePath: chromePath, headless: true, args: flags.filter(f => !f.startsWith('--headless')) });
let violations = [];
try {
  const page = await browser.newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(url);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 });
  await page.addScriptTag({ content: axeSource });
  violations = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map(v => `${v.id} (${v.impact}): ${v.nodes.map(n => n.target.join(' ')).join(', ')}`));
} finally {
  await browser.close();
}
console.log(`audit: axe-core: ${violations.length} violations${violations.length ? '\n  ' + violations.join('\n  ') : ''}`);

const low = Object.entries(floors).filter(([id, floor]) => !(medians[id] >= floor)).map(([id, f]) => `${id} ${medians[id]} < ${f}`);
if (low.length || violations.length) {
  console.error(`audit: failed: ${[...low, ...(violations.length ? [`${violations.length} axe violations`] : [])].join('; ')}`);
  process.exit(1);
}
console.log('audit: ok');
