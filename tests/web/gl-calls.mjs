// The WebGL calls of one frame of the game in headless chromium, by name: an instrumented run
// (every method of the WebGL 2 context is wrapped to count its calls), so its frame rate means
// nothing; what it shows is what the GPU process is asked to do each frame. Calls that return a
// value (get*, check*, is*) wait for the GPU process: none belongs in a frame.
//
// --skip NAMES (comma-separated method names) makes those calls do nothing, to see what the
// frame rate would be without them (e.g. --skip drawElements,drawElementsInstanced).
//
//   node gl-calls.mjs --dir ../../build-web [--seconds 4] [--query dpr=1] [--skip NAMES]

import { launch, openPage, parseArgs, point, serve, sleep, waitFor } from './browser.mjs';

const args = parseArgs(process.argv, { dir: '../../build-web', seconds: '4', query: '', skip: '' });

const server = await serve(args.dir);
const { browser, close } = await launch();
try {
  const { page } = await openPage(browser);
  await page.evaluateOnNewDocument((skip) => {
    const counts = new Map();
    const proto = WebGL2RenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value !== 'function' || name === 'constructor') continue;
      const original = d.value;
      const skipped = skip.includes(name);
      proto[name] = function (...a) {
        counts.set(name, (counts.get(name) || 0) + 1);
        return skipped ? undefined : original.apply(this, a);
      };
    }
    let frames = 0;
    let since = performance.now();
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => raf((t) => {
      frames++;
      f(t);
    });
    window.tiptoeGlCalls = {
      reset() { counts.clear(); frames = 0; since = performance.now(); },
      read() { return { frames, seconds: (performance.now() - since) / 1000, counts: [...counts.entries()] }; },
    };
  }, args.skip.split(',').filter(Boolean));
  await page.goto(server.url + (args.query ? '?' + args.query : ''), { waitUntil: 'load' });
  await waitFor('the level', () => point(page, 'Player'), 60000);
  await sleep(1000);
  await page.touchscreen.touchStart(195, 640);
  await page.evaluate(() => window.tiptoeGlCalls.reset());
  for (let t = 0; t < Number(args.seconds) * 10; ++t) {
    const angle = t * 0.15;
    await page.touchscreen.touchMove(195 + 50 * Math.sin(angle), 640 - 50 * Math.cos(angle));
    await sleep(100);
  }
  const { frames, seconds, counts } = await page.evaluate(() => window.tiptoeGlCalls.read());
  await page.touchscreen.touchEnd();
  counts.sort((a, b) => b[1] - a[1]);
  let total = 0;
  for (const [, n] of counts) total += n;
  console.log(`gl-calls: ${frames} frames in ${seconds.toFixed(1)} s (${(frames / seconds).toFixed(1)} fps with the counting), ${(total / frames).toFixed(1)} calls a frame${args.skip ? ', skipped: ' + args.skip : ''}`);
  for (const [name, n] of counts) {
    const waits = /^(get|is|check|read|finish|clientWait)/.test(name) ? '  (waits for the GPU process)' : '';
    console.log(`gl-calls: ${(n / frames).toFixed(2).padStart(9)}  ${name}${waits}`);
  }
} finally {
  await close();
  server.stop();
}
