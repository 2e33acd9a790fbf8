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

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tiptoe-web-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', '--no-first-run', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    // A page in the background or behind another window still gets its animation frames.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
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

// The page's probes (engine/ui/PageProbeWeb.cpp).
export async function point(page, name) {
  const text = await page.evaluate((n) => (typeof Module !== 'undefined' && Module.calledRun
    ? Module.ccall('tiptoe_probe_point', 'string', ['string'], [n]) : ''), name);
  if (!text) return null;
  const [x, y] = text.split(' ').map(Number);
  return { x, y };
}

export async function pref(page, key) {
  return page.evaluate((k) => (typeof Module !== 'undefined' && Module.calledRun
    ? Module.ccall('tiptoe_probe_pref', 'string', ['string'], [k]) : ''), key);
}

export async function storageSettled(page) {
  return page.evaluate(() => !Module.tiptoeStorage.pending());
}

export async function text(page, name) {
  return page.evaluate((n) => (typeof Module !== 'undefined' && Module.calledRun
    ? Module.ccall('tiptoe_probe_text', 'string', ['string'], [n]) : ''), name);
}

// Whether the sound device opened, and how many sounds have started.
export async function sounds(page) {
  const [state, count] = (await page.evaluate(() => Module.ccall('tiptoe_probe_sounds', 'string', [], []))).split(' ');
  return { open: state === 'open', played: Number(count) };
}
