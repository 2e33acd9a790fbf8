// The browser build's size and speed figures (make bench-web), against the goals:
//   - transferred size of tiptoe.wasm + .js + .data (+ the page), gzip -9: at most 12 MB
//   - from the page's request to the first frame of level 1 in headless chromium: at most 3 s
//   - the game's own --stats figures at 390 x 844 CSS px, DPR 3 (the canvas is drawn at the
//     capped ratio of 2), with the render scale: at least 60 fps
//   - beside it, the ceiling of this browser on this machine: the frame rate of a page that
//     only clears a WebGL 2 canvas of the game's size every animation frame
// A measurement, not a test: it prints the figures and whether each goal is met, and exits 0.
//
//   node bench-web.mjs --dir ../../build-web [--runs 3] [--seconds 8] [--query dpr=1]
//                      [--flags "--use-gl=egl --disable-gpu-vsync"]

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openPage, parseArgs, point, serve, sleep, waitFor } from './browser.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', runs: '3', seconds: '8', query: '', flags: '' });
const flags = args.flags.split(' ').filter(Boolean);
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const verdict = (ok) => (ok ? 'goal met' : 'GOAL MISSED');

// The frame rate of an empty WebGL 2 page: a canvas of width x height pixels, at the phone's
// CSS size, cleared every animation frame for four seconds.
async function clearOnly(browser, width, height) {
  const { page } = await openPage(browser);
  await page.setContent('<body style="margin:0"><canvas style="width:100vw;height:100vh;display:block"></canvas></body>');
  const result = await page.evaluate(async (w, h) => {
    const canvas = document.querySelector('canvas');
    canvas.width = w;
    canvas.height = h;
    const gl = canvas.getContext('webgl2', { antialias: false, alpha: false, depth: true, stencil: true });
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    let frames = 0;
    let first = 0;
    let last = 0;
    await new Promise((done) => {
      const frame = (t) => {
        gl.clearColor((frames % 60) / 60, 0.5, 0.5, 1);
        gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT | gl.STENCIL_BUFFER_BIT);
        if (!first) first = t;
        last = t;
        frames++;
        if (t - first < 4000) requestAnimationFrame(frame); else done();
      };
      requestAnimationFrame(frame);
    });
    return { fps: (frames - 1) / ((last - first) / 1000), renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown' };
  }, width, height);
  await page.close();
  return result;
}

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
const { browser, close } = await launch(flags);
if (flags.length) console.log(`chromium: ${flags.join(' ')}`);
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
  await page.goto(server.url + '?stats' + (args.query ? '&' + args.query : ''), { waitUntil: 'load' });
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
  const scales = [...new Set(stats.map((l) => l.match(/render scale ([\d.]+)/)?.[1]).filter(Boolean))];
  console.log(`frames: median ${medianFps} fps over ${fps.length} s of walking, render scale ${scales.join(', ') || 'not reported'} (goal >= 60 fps: ${verdict(medianFps >= 60)})`);
  await page.close();

  const ceiling = await clearOnly(browser, size[0], size[1]);
  console.log(`ceiling: a page that only clears a ${size[0]} x ${size[1]} WebGL 2 canvas: ${ceiling.fps.toFixed(1)} fps (${ceiling.renderer})`);
} finally {
  await close();
  server.stop();
}
