// What the page does around the game, each case on a fresh page of the phone-sized headless
// chromium: analytics uploaded through the Fetch API to an endpoint this test serves (a 500
// keeps the events and is tried again, a 2xx clears them), the loading bar on a slow network,
// game time standing still while the page is hidden, the screen's safe-area insets, and the
// Japanese interface (the how-to card, then the win panel of level 1 played through) drawn
// with the packed fallback font. Screenshots in --out. Run by
// `make test-web` after play-level1.mjs.
//
//   node page-cases.mjs --dir ../../build-web --out ../../build-web/test-web

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { clock, glyphs, launch, openPage, outbox, parseArgs, point, presetSettings, recordVibrations, report, serve, sleep, storageSettled, text, waitFor } from './browser.mjs';
import { playLevel1ToWin, tapButton } from './level1.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', out: '../../build-web/test-web' });
fs.mkdirSync(args.out, { recursive: true });
const result = report();
const { step } = result;

// A collection endpoint on another loopback port, as a real one is on another origin: it
// answers the browser's CORS preflight, keeps every batch it was sent and answers `status`.
async function endpoint() {
  const batches = [];
  const state = { status: 500 };
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      const headers = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Content-Type' };
      if (req.method === 'OPTIONS') return res.writeHead(204, headers).end();
      let parsed = null;
      try { parsed = JSON.parse(body); } catch {}
      batches.push({ path: req.url, type: req.headers['content-type'], body: parsed, answered: state.status });
      res.writeHead(state.status, headers).end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/collect`, batches, state, stop: () => server.close() };
}

const ids = (batch) => (batch.body?.events || []).map((e) => e.id);

async function started(page) {
  await waitFor('the game to start', () => page.evaluate(() => !!window.tiptoeStarted), 60000);
  await waitFor('the level on the screen', () => point(page, 'Player'), 30000);
}

async function uploads(context, server) {
  const collect = await endpoint();
  try {
    const { page } = await openPage(context);
    // One event a batch, and a short first wait after a failure.
    await presetSettings(page, { 'analytics.endpoint': collect.url, 'analytics.batchSize': 1, 'analytics.retryMs': 300 });
    await page.goto(server.url, { waitUntil: 'load' });
    await started(page);
    await waitFor('two refused uploads', () => collect.batches.length >= 2, 20000);
    const [first, second] = collect.batches;
    step('an upload arrives through the Fetch API', first.path === '/collect' && first.type === 'application/json' &&
      ids(first).length === 1 && typeof first.body.install_id === 'string' && first.body.events[0].name,
      `${first.path}, ${first.type}, events ${JSON.stringify(first.body?.events?.map((e) => e.name))} (batch size 1)`);
    const kept = await outbox(page);
    step('a 500 keeps the events and the same batch is sent again',
      ids(second).join() === ids(first).join() && kept.rows >= 2 && kept.failures >= 1,
      `resent ids ${ids(second)}; ${kept.rows} events kept, ${kept.failures} failures in a row`);

    // Kept across a reload: the outbox is in IndexedDB, and its events go out again.
    await waitFor('the outbox to reach IndexedDB', () => storageSettled(page), 10000, 20);
    const before = collect.batches.length;
    await page.reload({ waitUntil: 'load' });
    await started(page);
    await waitFor('an upload after the reload', () => collect.batches.length > before, 20000);
    // The same event, not a new one under a restarted numbering: its time and the install too.
    const again = collect.batches[before].body;
    step('refused events survive a reload', JSON.stringify(again) === JSON.stringify(first.body),
      `first batch after the reload: ${JSON.stringify(again?.events)} of ${again?.install_id}`);

    collect.state.status = 200;
    const cleared = await waitFor('the outbox to empty', async () => { const o = await outbox(page); return o.rows === 0 ? o : null; }, 20000);
    const acknowledged = collect.batches.filter((b) => b.answered === 200).flatMap(ids);
    step('2xx answers clear the events', cleared.failures === 0 && acknowledged.length >= 2,
      `acknowledged ids ${acknowledged}; 0 kept`);
    await sleep(1000);
    const after = collect.batches.filter((b) => b.answered === 200);
    const repeats = after.flatMap(ids).filter((id, i, all) => all.indexOf(id) !== i);
    step('acknowledged events are not sent again', repeats.length === 0, repeats.length ? `repeated ids ${repeats}` : `${after.length} batches, no id twice`);
    await page.close();
  } finally {
    collect.stop();
  }
}

async function loadingBar(context, server) {
  const { page } = await openPage(context);
  const cdp = await page.createCDPSession();
  // About 7 MB at 2 MB/s, the files not cached: a few seconds of download.
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 2e6, uploadThroughput: 1e6 });
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  const seen = [];
  let shot = false;
  for (const end = Date.now() + 60000; Date.now() < end;) {
    const bar = await page.evaluate(() => {
      const loading = document.getElementById('loading');
      return { shown: getComputedStyle(loading).display !== 'none', width: parseFloat(loading.querySelector('.fill').style.width) || 0 };
    });
    if (!bar.shown) break;
    seen.push(bar.width);
    if (!shot && bar.width >= 30 && bar.width <= 80) {
      await page.screenshot({ path: path.join(args.out, '10-loading-bar.png') });
      shot = true;
    }
    await sleep(100);
  }
  const steps = [...new Set(seen)];
  const growing = seen.every((w, i) => i === 0 || w >= seen[i - 1]);
  step('the loading bar grows while the files download', growing && steps.filter((w) => w > 10 && w < 90).length >= 3 && shot,
    `widths ${steps.join(', ')} % over ${seen.length} looks`);
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await started(page);
  step('the loading bar is gone once the game runs', await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display === 'none'));
  await page.close();
}

async function hiddenPage(context, server) {
  const { page } = await openPage(context);
  await page.goto(server.url, { waitUntil: 'load' });
  await started(page);
  // How to play holds the game on a first start; its button lets it run.
  const gotIt = await waitFor('how to play', () => point(page, 'GotItButton'), 10000);
  await page.touchscreen.tap(gotIt.x, gotIt.y);
  const running = await waitFor('game time to run', async () => { const c = await clock(page); return !c.paused && c.time > 0 ? c : null; }, 10000);
  // Another tab in front hides this one, as switching apps does on a phone.
  const other = await context.newPage();
  await other.bringToFront();
  await sleep(300);
  const hidden = await clock(page);
  const state = await page.evaluate(() => document.visibilityState);
  await sleep(1500);
  const later = await clock(page);
  step('game time stands still while the page is hidden', state === 'hidden' && hidden.paused && later.time === hidden.time,
    `${state}, paused ${hidden.paused}, game time ${hidden.time} s then ${later.time} s after 1.5 s`);
  // Back in front, the game waits on its pause panel until the player resumes.
  await page.bringToFront();
  await other.close();
  const resume = await waitFor('the pause panel', () => point(page, 'ResumeButton'), 10000);
  await sleep(800);  // the panel's entrance
  const held = await clock(page);
  await page.screenshot({ path: path.join(args.out, '13-back-paused.png') });
  step('the page shown again holds the game on the pause panel', held.paused && held.time === hidden.time,
    `game time ${held.time} s, paused ${held.paused}`);
  await page.touchscreen.tap(resume.x, resume.y);
  const back = await waitFor('game time to run again', async () => { const c = await clock(page); return !c.paused && c.time > held.time + 0.2 ? c : null; }, 10000);
  step('Resume lets game time run on', true,
    `game time ${running.time.toFixed(2)} -> ${held.time.toFixed(2)} (hidden) -> ${back.time.toFixed(2)} s`);
  await page.close();
}

// The top bar's settings button and the ad banner (it comes a moment after the level), in CSS
// pixels.
async function edges(page) {
  const bottom = await waitFor('the ad banner', () => point(page, 'Strip'), 10000);
  return { top: (await point(page, 'OptionsButton')).y, bottom: bottom.y };
}

async function safeArea(context, server) {
  const plain = await openPage(context);
  await plain.page.goto(server.url, { waitUntil: 'load' });
  await started(plain.page);
  const without = await edges(plain.page);
  await plain.page.close();

  // A phone with a notch and a home bar: chromium reports these as CSS env(safe-area-inset-*).
  const { page } = await openPage(context);
  const cdp = await page.createCDPSession();
  const insets = { top: 47, bottom: 34 };
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  await page.goto(server.url, { waitUntil: 'load' });
  await started(page);
  const within = await edges(page);
  await page.screenshot({ path: path.join(args.out, '11-safe-area.png') });
  const down = within.top - without.top;
  const up = without.bottom - within.bottom;
  step('the interface keeps clear of the safe-area insets', Math.abs(down - insets.top) < 2 && Math.abs(up - insets.bottom) < 2,
    `top bar ${down.toFixed(1)} px lower (inset ${insets.top}), banner ${up.toFixed(1)} px higher (inset ${insets.bottom})`);
  await page.close();
}

async function japanese(context, server) {
  const { page } = await openPage(context);
  await presetSettings(page, { Language: 'ja' });
  await recordVibrations(page);
  await page.goto(server.url, { waitUntil: 'load' });
  await started(page);
  const title = 'TutorialScreen/Panel/Safe/CardRoot/Card/Title';
  await waitFor('how to play', () => point(page, title), 10000);
  await sleep(800);  // the card's entrance
  await page.screenshot({ path: path.join(args.out, '12-japanese.png') });
  const drawnWithFonts = async (label) => {
    const words = await text(page, label);
    const drawn = await glyphs(page, label);
    step(`"${words}" is drawn with the fallback font`, /[\u3040-\u30ff\u4e00-\u9fff]/.test(words) && drawn.fallback > 0 && drawn.missing === 0,
      `${drawn.own} characters from the interface font, ${drawn.fallback} from the fallback, ${drawn.missing} without a glyph`);
  };
  for (const label of [title, 'GotItButton/Label']) await drawnWithFonts(label);

  // The level played to its win panel, whose every label is Japanese too (the award's amount
  // is digits, drawn by the interface font).
  await tapButton(page, 'GotItButton');
  await sleep(500);
  await playLevel1ToWin(page);
  await page.screenshot({ path: path.join(args.out, '14-japanese-win.png') });
  for (const label of ['WinScreen/Panel/Safe/CardRoot/Card/Title', 'AdButton/Label', 'AdButton/Sub', 'ClaimButton/Label'])
    await drawnWithFonts(label);
  await page.close();
}

const server = await serve(args.dir);
const { browser, close } = await launch();
try {
  for (const [name, run] of [['uploads', uploads], ['loading bar', loadingBar], ['hidden page', hiddenPage],
    ['safe area', safeArea], ['japanese', japanese]]) {
    // A context of its own: a first visit, with nothing stored by the other cases.
    const context = await browser.createBrowserContext();
    try {
      await run(context, server);
    } catch (error) {
      result.fail(Object.assign(error, { message: `${name}: ${error.message}` }));
    } finally {
      await context.close();
    }
  }
} finally {
  await close();
  server.stop();
}
console.log(`screenshots in ${args.out}`);
console.log(`${result.passed} passed, ${result.failed} failed`);
process.exit(result.failed ? 1 : 0);
