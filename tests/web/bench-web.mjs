// The browser build's size and speed figures (make bench-web), against the goals:
//   - transferred size of tiptoe.wasm + .js + .data (+ the page), gzip -9: at most 12 MB
//   - from the page's request to the first frame of level 1 in headless chromium: at most 3 s
//   - the game's own --stats figures at 390 x 844 CSS px, DPR 3 (the canvas is drawn at the
//     capped ratio of 2), with the render scale: at least 60 fps
// A measurement, not a test: it prints the figures and whether each goal is met, and exits 0.
//
//   node bench-web.mjs --dir ../../build-web [--runs 3] [--seconds 8]

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openPage, parseArgs, point, serve, sleep, waitFor } from './browser.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', runs: '3', seconds: '8' });
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const verdict = (ok) => (ok ? 'goal met' : 'GOAL MISSED');

// --- Size -----------------------------------------------------------------------------------
let raw = 0;
let gzipped = 0;
for (const name of ['tiptoe.html', 'tiptoe.js', 'tiptoe.wasm', 'tiptoe.data']) {
  const bytes = fs.readFileSync(path.join(args.dir, name));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzipped += packed;
  console.log(`size: ${name.padEnd(12)} ${mb(bytes.length).padStart(9)}, gzip ${mb(packed).padStart(9)}`);
}
console.log(`size: total        ${mb(raw).padStart(9)}, gzip ${mb(gzipped).padStart(9)} (goal <= 12 MB: ${verdict(gzipped <= 12e6)})`);

// --- Start and frame rate -------------------------------------------------------------------
const server = await serve(args.dir);
const { browser, close } = await launch();
try {
  const starts = [];
  for (let run = 0; run < Number(args.runs); ++run) {
    // A fresh page each run, with the browser's cache of the files emptied: a first visit.
    const { page } = await openPage(browser);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.clearBrowserCache');
    const t0 = Date.now();
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    await waitFor('the first level frame', () => point(page, 'Player'), 60000, 10);
    starts.push(Date.now() - t0);
    await page.close();
  }
  starts.sort((a, b) => a - b);
  const median = starts[Math.floor(starts.length / 2)];
  console.log(`start: request to the first level frame ${starts.join(', ')} ms; median ${median} ms (goal <= 3000 ms: ${verdict(median <= 3000)})`);

  // Playing: the joystick held so that the player walks, the game's stats line once a second.
  const { page, lines } = await openPage(browser);
  await page.goto(server.url + '?stats', { waitUntil: 'load' });
  await waitFor('the level', () => point(page, 'Player'), 60000);
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, devicePixelRatio]);
  await sleep(1000);
  const from = lines.length;
  await page.touchscreen.touchStart(195, 640);
  for (let t = 0; t < Number(args.seconds) * 10; ++t) {
    const angle = t * 0.15;
    await page.touchscreen.touchMove(195 + 50 * Math.sin(angle), 640 - 50 * Math.cos(angle));
    await sleep(100);
  }
  await page.touchscreen.touchEnd();
  const stats = lines.slice(from).filter((l) => l.startsWith('stats:'));
  const fps = stats.map((l) => Number(l.match(/([\d.]+) fps/)[1])).sort((a, b) => a - b);
  const medianFps = fps.length ? fps[Math.floor(fps.length / 2)] : 0;
  console.log(`frames: canvas ${size[0]} x ${size[1]} pixels at devicePixelRatio ${size[2]}`);
  for (const l of stats) console.log('frames: ' + l);
  console.log(`frames: median ${medianFps} fps over ${fps.length} s of walking (goal >= 60 fps: ${verdict(medianFps >= 60)})`);
} finally {
  await close();
  server.stop();
}
