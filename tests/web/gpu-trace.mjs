// Where chromium's processes spend a frame of the game: a trace (puppeteer's page.tracing,
// with the GPU process's categories) over some seconds of walking in level 1, summed by event
// name per process and thread, in ms a frame. Nested events count in each of their parents,
// so read it as a tree (RunTask > SwapBuffers > readPixels > finish ...), not as a sum.
//
//   node gpu-trace.mjs --dir ../../build-web [--seconds 3] [--settings RenderScale=0.5] [--rows 40]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openPage, parseArgs, point, presetSettings, serve, sleep, waitFor } from './browser.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', seconds: '3', settings: '', rows: '40', query: '' });
const settings = { TutorialWasShown: '1', ...Object.fromEntries(args.settings.split(',').filter(Boolean).map((kv) => kv.split('='))) };
const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tiptoe-trace-')), 'trace.json');

const server = await serve(args.dir);
const { browser, close } = await launch();
let frames = 0;
try {
  const { page } = await openPage(browser);
  await presetSettings(page, settings);
  await page.goto(server.url + (args.query ? '?' + args.query : ''), { waitUntil: 'load' });
  await waitFor('the level', () => point(page, 'Player'), 60000);
  await sleep(1500);
  await page.touchscreen.touchStart(195, 640);
  await page.tracing.start({ path: file, categories: ['gpu', 'gpu.service', 'gpu.angle', 'viz', 'toplevel', 'cc', 'blink',
    'disabled-by-default-gpu.service', 'disabled-by-default-gpu.decoder'] });
  for (let t = 0; t < Number(args.seconds) * 10; ++t) {
    const angle = t * 0.15;
    await page.touchscreen.touchMove(195 + 50 * Math.sin(angle), 640 - 50 * Math.cos(angle));
    await sleep(100);
  }
  await page.tracing.stop();
  await page.touchscreen.touchEnd();
} finally {
  await close();
  server.stop();
}

const trace = JSON.parse(fs.readFileSync(file, 'utf8'));
fs.rmSync(path.dirname(file), { recursive: true, force: true });
const events = trace.traceEvents || trace;
const threads = new Map();
const processes = new Map();
for (const e of events) {
  if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  if (e.ph === 'M' && e.name === 'process_name') processes.set(e.pid, e.args.name);
}
// A frame is one composited frame the page's renderer drew.
frames = events.filter((e) => e.ph === 'X' && e.name === 'ProxyMain::BeginMainFrame').length;
const sums = new Map();
for (const e of events) {
  if (e.ph !== 'X' || !e.dur) continue;
  const key = `${processes.get(e.pid) || e.pid} / ${threads.get(`${e.pid}:${e.tid}`) || e.tid} / ${e.name}`;
  const s = sums.get(key) || { count: 0, us: 0 };
  s.count++;
  s.us += e.dur;
  sums.set(key, s);
}
console.log(`gpu-trace: ${frames} frames in ${args.seconds} s, load average ${os.loadavg()[0].toFixed(1)}, settings ${JSON.stringify(settings)}`);
console.log('gpu-trace: ms a frame, calls a frame, process / thread / event');
for (const [key, s] of [...sums.entries()].sort((a, b) => b[1].us - a[1].us).slice(0, Number(args.rows)))
  console.log(`gpu-trace: ${(s.us / 1000 / frames).toFixed(2).padStart(7)} ${(s.count / frames).toFixed(1).padStart(6)}  ${key}`);
