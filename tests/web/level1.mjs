// Level 1 played with a finger, as a player plays it on a phone: the on-screen joystick (a
// finger dragged on the canvas) walks the player, a tap on the world picks up and puts down.
// Shared by the play test and the page cases that need the win panel.

import { point, sleep, vibrations, waitFor } from './browser.mjs';

export const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

// The joystick follows a finger put down anywhere low on the screen; the finger is moved
// towards where the player should go, a little each time, so the walk can be steered.
export const STICK = { x: 195, y: 640 };
export const STICK_REACH = 55;

export async function walkTo(page, target, reach, what, { ms = 40000 } = {}) {
  const end = Date.now() + ms;
  let down = false;
  // Walking into something solid (the crate itself) stops the player short of the goal: it
  // counts as there once it is near and no nearer for a second.
  let best = Infinity;
  let bestAt = Date.now();
  try {
    for (;;) {
      const me = await point(page, 'Player');
      const goal = await point(page, target);
      if (!me || !goal) throw new Error(`${what}: the player or ${target} is not on the screen`);
      const d = distance(me, goal);
      if (d <= reach) return d;
      if (d < best - 2) {
        best = d;
        bestAt = Date.now();
      } else if (d < 2 * reach && Date.now() - bestAt > 1000) {
        return d;
      }
      if (Date.now() > end) throw new Error(`${what}: still ${d.toFixed(0)} px from ${target} after ${ms} ms`);
      const k = STICK_REACH / d;
      const x = STICK.x + (goal.x - me.x) * k;
      const y = STICK.y + (goal.y - me.y) * k;
      if (!down) {
        await page.touchscreen.touchStart(STICK.x, STICK.y);
        down = true;
        await sleep(50);
      }
      await page.touchscreen.touchMove(x, y);
      await sleep(60);
    }
  } finally {
    if (down) await page.touchscreen.touchEnd();
  }
}

// A tap on the world, where the game takes it as "pick up" or "put down".
export async function tapWorld(page) {
  await page.touchscreen.tap(195, 844 * 0.4);
}

export async function tapButton(page, name) {
  const at = await point(page, name);
  if (!at) return false;
  await page.touchscreen.tap(at.x, at.y);
  return true;
}

// Picks the crate up once the player stands at it. Lifting the walking finger in front of the
// crate picks it up as a tap does, so a tap comes only when that did not. The game answers
// every pick-up and every put-down with the same light buzz (16 ms), so an odd count of them
// is a crate in hand: quicker to see than the lift itself when the frames come slowly. Needs
// recordVibrations(page) before the page loaded. True when the crate is in hand.
export async function pickUpCrate(page) {
  const holding = () => waitFor('the crate in hand', async () =>
    (await vibrations(page)).filter((v) => v === 16).length % 2 === 1, 1500).catch(() => false);
  let carried = await holding();
  for (let attempt = 0; attempt < 4 && !carried; ++attempt) {
    await tapWorld(page);
    carried = await holding();
    if (!carried) {
      await walkTo(page, 'Crate', 28, 'stepping up to the crate again');
      carried = await holding();
    }
  }
  return carried;
}

// Carries the crate in hand to its glowing place; lifting the finger there puts it down, a
// tap only if that did not.
export async function carryCrateToItsPlace(page) {
  await walkTo(page, 'CratePlace', 26, 'carrying the crate to its place');
  const putDown = () => waitFor('the crate put down', async () =>
    (await vibrations(page)).filter((v) => v === 16).length % 2 === 0, 1500).catch(() => false);
  if (!(await putDown())) await tapWorld(page);
}

// From a level 1 on the screen (its how-to card dismissed) to the win panel.
export async function playLevel1ToWin(page) {
  await walkTo(page, 'Crate', 32, 'walking to the crate');
  if (!(await pickUpCrate(page))) throw new Error('the crate was not picked up');
  await carryCrateToItsPlace(page);
  await waitFor('the win panel', () => point(page, 'ClaimButton'), 20000);
  await sleep(1200);  // the panel's entrance
}
