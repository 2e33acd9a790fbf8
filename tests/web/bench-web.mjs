// The browser build's size and speed figures (make bench-web), against the goals:
//   - transferred size of tiptoe.wasm + .js + .data (+ the page), gzip -9: at most 12 MB
//   - from the page's request to the first frame of level 1 in headless chromium: at most 3 s
//   - the game's own --stats figures at 390 x 844 CSS px, DPR 3 (the canvas is drawn at the
//     capped ratio of 2), with the render scale: at least 60 fps in play (and, beside it, on a
//     first visit's how-to card), with the CPU time chromium's processes spent a frame (/proc)
//   - beside it, the ceiling of this browser on this machine: the frame rate of a page that
//     only clears a WebGL 2 canvas of the game's size every animation frame
// A measurement, not a test: it prints the figures and whether each goal is met, and exits 0.
//
//   node bench-web.mjs --dir ../../build-web [--runs 3] [--seconds 8] [--query dpr=1]
//                      [--flags "--use-gl=egl --disable-gpu-vsync"] [--settings RenderScale=1,...]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromiumThreads, cpuPerFrame, describeCpu, launch, openPage, parseArgs, point, presetSettings, serve, sleep, waitFor } from './browser.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', runs: '3', seconds: '8', query: '', flags: '', settings: '' });
const flags = args.flags.split(' ').filter(Boolean);
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const verdict = (ok) => (ok ? 'goal met' : 'GOAL MISSED');

// The frame rate of an empty WebGL 2 page: a canvas of width x height pixels, at the phone's
// CSS size, cleared every animation frame for four seconds.
async function clearOnly(browser, width, height) {
  const { page } = await openPage(browser);
  await page.setContent('<body style="margin:0"><canvas style="width:100vw;height:100vh;display:block"></canvas></body>');
  const before = chromiumThreads(browser);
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
    return { frames, fps: (frames - 1) / ((last - first) / 1000), renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown' };
  }, width, height);
  result.cpu = describeCpu(cpuPerFrame(before, chromiumThreads(browser), result.frames));
  await page.close();
  return result;
}

// `seconds` of the game with `settings` preset, the joystick walked round in circles: the
// game's stats lines, its median, and what chromium's processes spent a frame. The goal is 60
// fps, the display's rate: a second that counted 59.5 frames or more is one at that rate (the
// game's one-second windows and the display's frames do not line up exactly).
async function walk(browser, server, label, settings, goal) {
  const { page, lines } = await openPage(browser);
  await presetSettings(page, settings);
  // The page's animation frames, counted (the game draws one frame in each).
  await page.evaluateOnNewDocument(() => {
    window.tiptoeAnimationFrames = 0;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => raf((t) => { window.tiptoeAnimationFrames++; f(t); });
  });
  await page.goto(server.url + '?stats' + (args.query ? '&' + args.query : ''), { waitUntil: 'load' });
  await waitFor('the level', () => point(page, 'Player'), 60000);
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, devicePixelRatio]);
  await sleep(1000);
  const from = lines.length;
  await page.touchscreen.touchStart(195, 640);
  const framesBefore = await page.evaluate(() => window.tiptoeAnimationFrames);
  const threadsBefore = chromiumThreads(browser);
  for (let t = 0; t < Number(args.seconds) * 10; ++t) {
    const angle = t * 0.15;
    await page.touchscreen.touchMove(195 + 50 * Math.sin(angle), 640 - 50 * Math.cos(angle));
    await sleep(100);
  }
  const threadsAfter = chromiumThreads(browser);
  const frames = (await page.evaluate(() => window.tiptoeAnimationFrames)) - framesBefore;
  await page.touchscreen.touchEnd();
  await page.close();
  const stats = lines.slice(from).filter((l) => l.startsWith('stats:'));
  const fps = stats.map((l) => Number(l.match(/([\d.]+) fps/)[1])).sort((a, b) => a - b);
  const median = fps.length ? fps[Math.floor(fps.length / 2)] : 0;
  const atRate = fps.filter((f) => f >= 59.5).length;
  console.log(`${label}: canvas ${size[0]} x ${size[1]} pixels at devicePixelRatio ${size[2]}`);
  for (const l of stats) console.log(`${label}: ${l}`);
  const scales = [...new Set(stats.map((l) => l.match(/render scale ([\d.]+)/)?.[1]).filter(Boolean))];
  console.log(`${label}: median ${median} fps over ${fps.length} s (${atRate} s at 59.5 or more), render scale ${scales.join(', ') || 'not reported'}` +
              (goal ? ` (goal >= 60 fps: ${verdict(median >= 59.5)})` : ''));
  console.log(`${label}: cpu ms a frame over ${frames} frames, load average ${os.loadavg()[0].toFixed(1)}: ${describeCpu(cpuPerFrame(threadsBefore, threadsAfter, frames))}`);
  return size;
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
  if (starts.length) console.log(`start: request to the first level frame ${starts.join(', ')} ms; median ${median} ms (goal <= 3000 ms: ${verdict(median <= 3000)})`);

  // Playing: the joystick held so that the player walks, the game's stats line once a second.
  // The goal is for play; a first visit's how-to card (a dimmed screen under a card) comes after.
  const user = Object.fromEntries(args.settings.split(',').filter(Boolean).map((kv) => kv.split('=')));
  if (args.settings) console.log(`frames: settings ${args.settings}`);
  const size = await walk(browser, server, 'play', { TutorialWasShown: '1', ...user }, true);
  await walk(browser, server, 'how-to card', user, false);

  const ceiling = await clearOnly(browser, size[0], size[1]);
  console.log(`ceiling: a page that only clears a ${size[0]} x ${size[1]} WebGL 2 canvas: ${ceiling.fps.toFixed(1)} fps (${ceiling.renderer})`);
  console.log(`ceiling: cpu ms a frame: ${ceiling.cpu}`);
} finally {
  await close();
  server.stop();
}
