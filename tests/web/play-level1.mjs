// The browser build played as a player plays it on a phone: headless chromium with a touch
// screen of 390 x 844 CSS pixels at DPR 3 loads the page from a local server, waits for level
// 1, walks the player with the on-screen joystick (a finger dragged on the canvas) to the crate,
// taps to pick it up, carries it to its place, taps to put it down, waits for the win panel,
// taps Collect, and checks that the coins went up; the pick-up and the win vibrate the phone
// through the Vibration API. Then it reloads the page, as a player who
// closed the tab at once would come back, and checks that level 2 and the coins were kept.
// A screenshot is taken at every step. Run by `make test-web`.
//
//   node play-level1.mjs --dir ../../build-web --out ../../build-web/test-web

import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, parseArgs, point, pref, recordVibrations, report, serve, sleep, sounds, storageSettled, text, vibrations, waitFor } from './browser.mjs';
import { STICK, STICK_REACH, carryCrateToItsPlace, distance, pickUpCrate, tapButton, walkTo } from './level1.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', out: '../../build-web/test-web' });
fs.rmSync(args.out, { recursive: true, force: true });
fs.mkdirSync(args.out, { recursive: true });

const result = report();
const { step } = result;

async function waitForLevel(page, lines) {
  await waitFor('the game to start', () => page.evaluate(() => !!window.tiptoeStarted), 60000);
  await waitFor('the player on the screen', () => point(page, 'Player'), 30000);
  // The first frames of a level fade in; the crate stands still once it is placed.
  await sleep(800);
  return lines.filter((l) => /Load level index/.test(l)).pop() || '';
}

const shot = (page, name) => page.screenshot({ path: path.join(args.out, name) });

const server = await serve(args.dir);
const { browser, close } = await launch();
const logFile = path.join(args.out, 'console.log');
try {
  const { page, lines } = await openPage(browser, logFile);
  await recordVibrations(page);
  const t0 = Date.now();
  await page.goto(server.url, { waitUntil: 'load' });
  const loaded = await waitForLevel(page, lines);
  step('level 1 loads', /Load level index = 1/.test(loaded), `${loaded} after ${Date.now() - t0} ms`);
  await shot(page, '01-level1.png');

  // A first start may show how to play; its button lets the level go on.
  if (await tapButton(page, 'GotItButton')) await sleep(500);
  const coinsBefore = Number(await pref(page, 'Coins') || 0);

  // To the crate with the joystick, the finger kept on the screen for a picture on the way.
  await page.touchscreen.touchStart(STICK.x, STICK.y);
  await page.touchscreen.touchMove(STICK.x, STICK.y - STICK_REACH);
  await sleep(300);
  await shot(page, '02-joystick.png');
  await page.touchscreen.touchEnd();
  const crateStart = await point(page, 'Crate');
  const near = await walkTo(page, 'Crate', 32, 'walking to the crate');
  step('the joystick walks the player to the crate', true, `${near.toFixed(0)} px away`);
  const [scrollX, scrollY, zoom] = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
  step('the page neither scrolled nor zoomed under the drags', scrollX === 0 && scrollY === 0 && zoom === 1,
    `scroll ${scrollX},${scrollY}, zoom ${zoom}`);

  const carried = await pickUpCrate(page);
  await shot(page, '03-carrying.png');
  const crateNow = await point(page, 'Crate');
  step('a tap picks the crate up', carried, `buzzes ${(await vibrations(page)).join(', ')}; the crate ${crateNow ? distance(crateNow, crateStart).toFixed(0) : '?'} px from where it stood`);
  // Web Audio starts at the first touch; the pick-up's sound went to it.
  const sound = await sounds(page);
  step('sounds play through Web Audio', sound.open && sound.played > 0, `device ${sound.open ? 'open' : 'closed'}, ${sound.played} started`);
  // A vibration runs for the pattern's length times its stronger motor's share (one motor on
  // a phone): the pick-up's light impact is 40 ms at 0.4, the win's success 150 ms at 0.7.
  const pickedUp = await vibrations(page);
  step('the pick-up vibrates the phone', pickedUp.includes(16), `navigator.vibrate(${pickedUp.join('), (')})`);

  await carryCrateToItsPlace(page);
  const won = () => point(page, 'ClaimButton');
  step('the crate is carried to its place', true);
  await waitFor('the win panel', won, 20000);
  await sleep(1200);  // the panel's entrance
  await shot(page, '04-win-panel.png');
  step('the win panel shows', true);
  const afterPickUp = (await vibrations(page)).slice(pickedUp.length);
  step('the win vibrates the phone', afterPickUp.includes(105), `then navigator.vibrate(${afterPickUp.join('), (')})`);

  await tapButton(page, 'ClaimButton');
  const coinsAfter = await waitFor('the coins to be added',
    async () => { const c = Number(await pref(page, 'Coins') || 0); return c > coinsBefore ? c : 0; }, 15000);
  await waitFor('the saved game to reach IndexedDB', () => storageSettled(page), 10000, 20);
  step('Collect adds the coins', coinsAfter > coinsBefore, `${coinsBefore} -> ${coinsAfter}`);
  const levelAfter = await pref(page, 'LevelIndex');
  // The coins fly to the counter before it shows them.
  const shown = await waitFor('the counter to show the coins',
    async () => ((await text(page, 'CoinCounter/Count')) === String(coinsAfter) ? 'yes' : ''), 10000);
  step('the coin counter shows them', shown === 'yes', await text(page, 'CoinCounter/Count'));
  await shot(page, '05-collected.png');

  // Closing the tab at once and coming back: the page is reloaded with no wait.
  await page.reload({ waitUntil: 'load' });
  const reloaded = await waitForLevel(page, lines);
  const coinsReloaded = Number(await pref(page, 'Coins') || 0);
  const levelReloaded = await pref(page, 'LevelIndex');
  await shot(page, '06-reloaded.png');
  const counter = await text(page, 'CoinCounter/Count');
  step('the coins survive a reload', coinsReloaded === coinsAfter && counter === String(coinsAfter),
    `stored ${coinsReloaded}, shown ${counter} (expected ${coinsAfter})`);
  step('the level survives a reload', levelReloaded === levelAfter && /Load level index = 2/.test(reloaded),
    `LevelIndex ${levelReloaded} (expected ${levelAfter}), "${reloaded}"`);

  // The shop, as a player opens it from the level.
  if (await tapButton(page, 'ShopButton')) {
    await sleep(1500);
    await shot(page, '07-shop.png');
    step('the shop opens', !!(await point(page, 'Close')));
  }
} catch (error) {
  result.fail(error);
  try {
    const pages = await browser.pages();
    await pages[pages.length - 1].screenshot({ path: path.join(args.out, 'failure.png') });
  } catch {}
} finally {
  await close();
  server.stop();
}
console.log(`screenshots and the console in ${args.out}`);
console.log(`${result.passed} passed, ${result.failed} failed`);
process.exit(result.failed ? 1 : 0);
