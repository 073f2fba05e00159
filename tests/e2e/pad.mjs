// What the browser checks share: a synthetic standard-mapping gamepad standing in the
// page's Gamepad API, and presses driven by where the trace says the focus ring is.

// Button indices of the standard mapping.
export const PAD = { U: 12, D: 13, L: 14, R: 15, A: 0, B: 1, Y: 3 };

// Before the page's own scripts run: one pad, all buttons up, as window.syntheticPad,
// connected unless told otherwise; window.syntheticPadPlug(yes) connects or pulls it as a
// browser would, its listeners hearing of it (a page that does not listen just then does not).
export const installPad = (page, connected = true) => page.addInitScript(plugged => {
  const pad = { id: 'synthetic', index: 0, connected: plugged, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  window.syntheticPad = pad;
  navigator.getGamepads = () => (pad.connected ? [pad] : []);
  window.syntheticPadPlug = yes => {
    pad.connected = yes;
    window.dispatchEvent(new Event(yes ? 'gamepadconnected' : 'gamepaddisconnected'));
  };
}, connected);

// Holds `button` for `hold` ms by the page's own clock, for a few of its slow frames
// (two calls from here can arrive together), then waits as long again.
export async function padPress(page, button, hold = 250) {
  await page.evaluate(([b, ms]) => new Promise(done => {
    const key = window.syntheticPad.buttons[b];
    key.pressed = true;
    setTimeout(() => { key.pressed = false; done(); }, ms);
  }), [button, hold]);
  await page.waitForTimeout(hold);
}

// Waits up to 20 s for the records, in order, after the first `from` ones (each
// "type,key=value,...", as for trace_check.py); '' when all came, else the first missing.
export async function awaitRecords(page, records, from, wanted) {
  const match = (r, w) => {
    const [type, ...conds] = w.split(',');
    return r.type === type && conds.every(c => { const [k, v] = c.split('='); return k in r && String(r[k]) === v; });
  };
  let missing = wanted[0];
  for (let t = 0; t < 200; ++t) {
    let i = 0;
    for (const r of records().slice(from)) if (i < wanted.length && match(r, wanted[i])) ++i;
    if (i === wanted.length) return '';
    missing = wanted[i];
    await page.waitForTimeout(100);
  }
  return missing;
}

// The widget the ring is on, from the latest focus record after the first `from`
// ('' when none): the ring is announced afresh each time it shows, so a mark taken
// before a panel shows rules out stale ones.
export function focusOf(records, from = 0) {
  const f = records.slice(from).filter(r => r.type === 'focus');
  return f.length ? f[f.length - 1].path : '';
}

// Steps the ring until it is on the button named `name` (the end of its path), then
// presses it unless `push` is false: what is pressed is what the ring shows, whatever
// the layout or the frame rate. Buttons that show late are waited for.
//   focus()  where the ring is now;  step(), press()  one move and one press;
//   fail(msg)  ends the check;  by  the step's name, for the message
export async function pressFocused(name, { focus, step, press, fail, by }, push = true) {
  for (let i = 0; i < 30; ++i) {
    if (focus().endsWith('/' + name)) {
      if (push) await press();
      return;
    }
    await step();
  }
  await fail(`the ring did not reach ${name} by ${by} (it is on "${focus()}")`);
}
