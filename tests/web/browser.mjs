// What the browser tests share: the page served from a build folder on 127.0.0.1, Debian's
// chromium started headless with a phone's screen (390 x 844 CSS pixels, DPR 3, touch), the
// game's log as the console gives it, and the page's read-only probes of the running game.

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export function parseArgs(argv, defaults) {
  const args = { ...defaults };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in args)) throw new Error(`unknown option ${argv[i]} (${Object.keys(args).join(', ')})`);
    args[key] = argv[i + 1];
  }
  return args;
}

// python3's http.server on a free loopback port, serving `dir`.
export async function serve(dir) {
  if (!fs.existsSync(path.join(dir, 'tiptoe.html'))) throw new Error(`${dir}/tiptoe.html: no web build there (make web)`);
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error('http.server did not start: ' + seen)), 10000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = seen.match(/port (\d+)/);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`http.server exited with ${code}: ${seen}`)));
  });
  return { url: `http://127.0.0.1:${port}/tiptoe.html`, stop: () => server.kill() };
}

// chromium on PATH, or CHROMIUM.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

// `extra`: more chromium switches (bench-web.mjs tries GL back ends and frame pacing).
export async function launch(extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tiptoe-web-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', '--no-first-run', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    // A page in the background or behind another window still gets its animation frames.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  args.push(...extra);
  // Chromium refuses to start as root inside its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir: profile, args,
    defaultViewport: PHONE, protocolTimeout: 120000,
  });
  return { browser, close: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

// A page with the phone's screen whose console lines are kept (and written to `logFile`).
export async function openPage(browser, logFile) {
  const page = await browser.newPage();
  await page.emulate({
    viewport: PHONE,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
  });
  const lines = [];
  const out = logFile ? fs.createWriteStream(logFile, { flags: 'a' }) : null;
  page.on('console', (msg) => {
    lines.push(msg.text());
    out?.write(msg.text() + '\n');
  });
  page.on('pageerror', (error) => {
    lines.push('PAGE ERROR ' + error.message);
    out?.write('PAGE ERROR ' + error.message + '\n');
  });
  return { page, lines };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The checks of a test run, one line each with the seconds since the start. A failed check
// throws, so that what depends on it is not tried.
export function report() {
  const started = Date.now();
  const r = {
    passed: 0,
    failed: 0,
    step(name, ok, detail = '') {
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${seconds.padStart(6)} s  ${name}${detail ? ': ' + detail : ''}`);
      ok ? r.passed++ : r.failed++;
      if (!ok) throw Object.assign(new Error(name + (detail ? ': ' + detail : '')), { counted: true });
    },
    // What stopped a run: a failed check (said and counted already) or a time-out.
    fail(error) {
      if (error.counted) return;
      r.failed++;
      console.log(`FAIL ${error.message}`);
    },
  };
  return r;
}

// Settings the hosting page presets before the game starts (window.tiptoeSettings, read by
// engine/web/platform.js as the desktop reads --pref), for every later load of the page.
export async function presetSettings(page, settings) {
  await page.evaluateOnNewDocument((s) => { window.tiptoeSettings = s; }, settings);
}

// Every navigator.vibrate call of the page from its next load on, kept in the page.
export async function recordVibrations(page) {
  await page.evaluateOnNewDocument(() => {
    window.tiptoeVibrations = [];
    const vibrate = navigator.vibrate ? navigator.vibrate.bind(navigator) : () => false;
    navigator.vibrate = (pattern) => {
      window.tiptoeVibrations.push(pattern);
      return vibrate(pattern);
    };
  });
}

export const vibrations = (page) => page.evaluate(() => window.tiptoeVibrations.slice());

// Waits until `check` gives something truthy; fails after `ms` naming `what`.
export async function waitFor(what, check, ms = 30000, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(every);
  }
}

// The page's probes (engine/ui/PageProbeWeb.cpp and the other *ProbeWeb.cpp): empty text until
// the program runs.
async function probe(page, name, args = []) {
  return page.evaluate((n, a) => (typeof Module !== 'undefined' && Module.calledRun
    ? Module.ccall(n, 'string', a.map(() => 'string'), a) : ''), name, args);
}

export async function point(page, name) {
  const text = await probe(page, 'tiptoe_probe_point', [name]);
  if (!text) return null;
  const [x, y] = text.split(' ').map(Number);
  return { x, y };
}

export const pref = (page, key) => probe(page, 'tiptoe_probe_pref', [key]);
export const text = (page, name) => probe(page, 'tiptoe_probe_text', [name]);

export async function storageSettled(page) {
  return page.evaluate(() => !Module.tiptoeStorage.pending());
}

// The game's clock: game time and real time in seconds, and whether game time stands still.
export async function clock(page) {
  const [time, unscaled, paused] = (await probe(page, 'tiptoe_probe_clock')).split(' ');
  return { time: Number(time), unscaled: Number(unscaled), paused: paused === '1' };
}

// The analytics outbox: events not yet acknowledged, and failed uploads in a row.
export async function outbox(page) {
  const text = await probe(page, 'tiptoe_probe_outbox');
  if (!text) return null;
  const [rows, failures] = text.split(' ').map(Number);
  return { rows, failures };
}

// How a label's characters are drawn: by its own font, by the fallback font, by none (boxes).
export async function glyphs(page, name) {
  const text = await probe(page, 'tiptoe_probe_glyphs', [name]);
  if (!text) return null;
  const [own, fallback, missing] = text.split(' ').map(Number);
  return { own, fallback, missing };
}

// Whether the sound device opened, and how many sounds have started.
export async function sounds(page) {
  const [state, count] = (await probe(page, 'tiptoe_probe_sounds')).split(' ');
  return { open: state === 'open', played: Number(count) };
}

// CPU time so far of chromium's processes under `browser`, thread by thread, from /proc (Linux):
// [{ type: 'gpu-process' | 'renderer' | ..., thread: name, seconds }]. The difference of two
// readings over a number of frames is what each frame costs in each process, whatever else
// the machine runs at the time (a frame rate alone stops at the display's 60).
export function chromiumThreads(browser) {
  const root = browser.process()?.pid;
  if (!root || !fs.existsSync('/proc/self/task')) return [];
  const ticks = 100;  // USER_HZ, the unit of /proc's times on every Linux
  const result = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let cmdline;
    try {
      // Chromium rewrites its children's command lines into one, spaces between the switches.
      cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    } catch {
      continue;
    }
    const type = Number(pid) === root ? 'browser' : cmdline.match(/--type=([\w-]+)/)?.[1];
    if (!type || (Number(pid) !== root && !isDescendant(Number(pid), root))) continue;
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        result.push({ type, pid: Number(pid), tid: Number(tid), thread: name, seconds: (Number(fields[11]) + Number(fields[12])) / ticks });
      } catch {}
    }
  }
  return result;
}

function isDescendant(pid, root) {
  for (let p = pid, guard = 0; p > 1 && guard < 16; ++guard) {
    if (p === root) return true;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      p = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      return false;
    }
  }
  return false;
}

// What chromium's processes spent between two readings, in ms a frame: per process type, and
// for the GPU process per thread (a numbered pool summed), e.g. its main thread apart from
// the software rasterizer's threads.
export function cpuPerFrame(before, after, frames) {
  const was = new Map(before.map((t) => [t.tid, t.seconds]));
  const sums = {};
  for (const t of after) {
    const spent = t.seconds - (was.get(t.tid) || 0);
    const main = t.tid === t.pid;
    // Numbered threads of one pool (the rasterizer's Thread<00>, Thread<01>, ...) as one.
    const key = t.type === 'gpu-process' ? (main ? 'gpu main thread' : `gpu ${t.thread.replace(/\d+/g, 'NN').trim() || 'thread'}`) : t.type;
    sums[key] = (sums[key] || 0) + spent;
  }
  const perFrame = {};
  for (const [k, v] of Object.entries(sums)) if (v > 0) perFrame[k] = (v * 1000) / frames;
  return perFrame;
}

export function describeCpu(perFrame) {
  return Object.keys(perFrame).sort((a, b) => perFrame[b] - perFrame[a]).filter((k) => perFrame[k] >= 0.05)
    .map((k) => `${k} ${perFrame[k].toFixed(2)}`).join(', ');
}
