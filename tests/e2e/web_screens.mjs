// Screenshots of the shop's two tabs and of the gift revealing a trail, in the
// browser build on a phone held upright (390x844) and sideways (844x390), twice
// the pixels. Taps land where scripts/screens lays the templates out (STACKWAY_SPOTS).
//   node web_screens.mjs URL OUT_DIR
//   STACKWAY_SPOTS  JSON: "WxH" -> {shop: [x, y], trails: [x, y]} in CSS pixels
import fs from 'node:fs';
import { launchChromium } from './browser.mjs';

if (['--help', '-h'].includes(process.argv[2])) {
  console.log('usage: node web_screens.mjs URL OUT_DIR   (STACKWAY_SPOTS set)');
  process.exit(0);
}
const [url, outDir] = process.argv.slice(2);
const spots = JSON.parse(process.env.STACKWAY_SPOTS || '{}');
if (!url || !outDir || !spots['390x844']) {
  console.error('usage: node web_screens.mjs URL OUT_DIR   (STACKWAY_SPOTS set)');
  process.exit(2);
}
const browser = await launchChromium();
fs.mkdirSync(outDir, { recursive: true });

// Every skin owned and a gift bar one win from full: level 0's win opens a trail gift.
const giftPrefs = {
  percentGift: { f: 0.8 },
  PD: { s: JSON.stringify({ listSkinsID: [...Array(12).keys()], listTrailsID: [0], currentSkin: 0, currentTrail: 0 }) },
};

async function open(size, name, prefs) {
  const [width, height] = size.split('x').map(Number);
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  if (prefs)
    await context.addInitScript(([key, value]) => window.localStorage.setItem(key, value),
      [`stackway.prefs.${name}`, JSON.stringify(prefs)]);
  const page = await context.newPage();
  await page.goto(`${url}?level=0&data=${name}&ads=off`);
  await page.waitForFunction(() => window.stackwayFirstFrame === true, null, { timeout: 60000 });
  await page.waitForTimeout(1500);
  return { page, context };
}

for (const size of ['390x844', '844x390']) {
  const at = spots[size];
  let { page, context } = await open(size, `shop${size}`);
  await page.touchscreen.tap(...at.shop);
  await page.waitForTimeout(1500);
  await page.screenshot({ path: `${outDir}/${size}-shop-skins.png` });
  await page.touchscreen.tap(...at.trails);
  await page.waitForTimeout(1200);
  await page.screenshot({ path: `${outDir}/${size}-shop-trails.png` });
  await context.close();

  ({ page, context } = await open(size, `gift${size}`, giftPrefs));
  await page.keyboard.press('ArrowUp');  // level 0 is won by one move up
  await page.waitForTimeout(6500);
  await page.screenshot({ path: `${outDir}/${size}-gift-trail.png` });
  await context.close();
}
await browser.close();
