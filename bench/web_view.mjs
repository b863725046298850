// One view of 8,192 points in headless Chromium against the same source
// built natively (bench/view_timing.cpp), five pairs of runs taken in
// turn; what the page transfers to start either program; and the page's
// time from the key that answers the plotter's tilt to the picture on the
// canvas.  Prints three table rows
// for bench/run, or with --plain one line each.
//   node bench/web_view.mjs BUILD_DIR
import { spawnSync } from "node:child_process";
import { join, resolve } from "node:path";

const build = resolve(process.argv[2] || "build");
process.env.WEB_DIR ||= join(build, "web");
if (!process.env.CHROMIUM) {
  const found = spawnSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" });
  process.env.CHROMIUM = found.stdout.trim();
}
const { openBrowser } = await import("../pc/web/tests/browser.mjs");
const { serve } = await import("../web/serve.mjs");

function microseconds(output) {
  const match = /view_us ([0-9.]+)/.exec(output);
  if (!match) throw new Error(`no timing in: ${output}`);
  return Number(match[1]);
}

function nativeView() {
  const native = spawnSync(join(build, "bin", "view_timing"), { encoding: "utf8" });
  if (native.status !== 0) throw new Error(`view_timing: ${native.stderr}`);
  return microseconds(native.stdout);
}

// The benchmark is built apart from the page (build/web-bench) and served
// by a server of its own.
const session = await openBrowser();
const benchSite = await serve(join(build, "web-bench"));
let nativeUs, browserUs, viewRatio, transfers, keyToPictureMs, parts;
// The plotter's dialogue answered in the page up to its last answer; then
// the time from that answer's Enter (the event's own time stamp) to the
// first picture put on the canvas, as the page measures it, and on the way
// when the page's handler saw the key and when the switch to mode 19 began
// and ended.
async function keyToPicture() {
  const tab = await session.browser.newPage();
  await tab.goto(`${session.site.url}index.html?program=plot3d`);
  // Each answer on its own line, as the dialogue asks for them, each
  // prompt waited for before its answer.
  const dialogue = [["Smallest value for x?", "-1"], ["Largest value for x?", "1"], ["Smallest value for y?", "-1"],
                    ["Largest value for y?", "1"], ["Number of divisions for x?", "64"],
                    ["Number of divisions for y?", "128"], ["Rotation about the z-axis (degrees)?", "30"],
                    ["Tilt about the resulting y-axis (degrees)?", "45"]];
  for (const [index, [prompt, answer]] of dialogue.entries()) {
    await tab.waitForFunction((shown) => window.pageState.screenText.trimEnd().endsWith(shown), { timeout: 60000 }, prompt);
    await tab.keyboard.type(answer);
    if (index < dialogue.length - 1) await tab.keyboard.press("Enter");
  }
  await tab.waitForFunction(() => /\?  45$/.test(window.pageState.screenText), { timeout: 20000 });
  await tab.evaluate(() => {
    const times = (window.benchTimes = {});
    window.addEventListener("keydown", (event) => {
      if (event.key === "Enter") Object.assign(times, { key: event.timeStamp, handler: performance.now() });
    }, true);
    const web = window.Module.web;
    const { putScreen, showGraphics } = web;
    const first = () => times.key !== undefined && times.picture === undefined;
    web.showGraphics = (on) => {
      if (!first()) return showGraphics(on);
      times.switched = performance.now();
      showGraphics(on);
      times.placed = performance.now();
    };
    web.putScreen = (rgba) => {
      putScreen(rgba);
      if (first()) times.picture = performance.now();
    };
  });
  await tab.keyboard.press("Enter");
  await tab.waitForFunction(() => window.benchTimes.picture !== undefined, { timeout: 20000 });
  const times = await tab.evaluate(() => window.benchTimes);
  await tab.close();
  return {
    total: times.picture - times.key,
    handler: times.handler - times.key,
    program: times.switched - times.handler,
    modeSwitch: times.placed - times.switched,
    view: times.picture - times.placed,
  };
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
async function browserView() {
  const page = await session.browser.newPage();
  await page.goto(`${benchSite.url}web_view.html`);
  await page.waitForFunction(() => window.timing.includes("view_us"), { timeout: 120000 });
  const us = microseconds(await page.evaluate(() => window.timing));
  await page.close();
  return us;
}
try {
  // Native and browser views in turn, a pair at a time, and the median of
  // the pairs' ratios: on a shared machine the speed of either moves by
  // half within a minute, and one pair measures both at much the same time.
  const pairs = [];
  for (let pair = 0; pair < 5; pair++) pairs.push({ native: nativeView(), browser: await browserView() });
  nativeUs = median(pairs.map((pair) => pair.native));
  browserUs = median(pairs.map((pair) => pair.browser));
  viewRatio = median(pairs.map((pair) => pair.browser / pair.native));

  // Every byte a first visit loads, nothing cached, as the server sent it
  // (compressed where the browser asks for it).
  transfers = {};
  for (const program of ["plot3d", "install"]) {
    const before = session.site.transferred();
    const visit = await session.browser.createBrowserContext();
    const tab = await visit.newPage();
    await tab.goto(`${session.site.url}index.html?program=${program}`);
    await tab.waitForFunction(() => window.pageState.running, { timeout: 60000 });
    transfers[program] = session.site.transferred() - before;
    await visit.close();
  }

  const runs = [];
  for (let run = 0; run < 9; run++) runs.push(await keyToPicture());
  keyToPictureMs = median(runs.map((run) => run.total));
  parts = Object.fromEntries(["handler", "program", "modeSwitch", "view"].map((part) => [part, median(runs.map((run) => run[part]))]));
} finally {
  benchSite.server.close();
  await session.close();
}

const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
if (process.argv.includes("--plain")) {
  console.log(`view native ${nativeUs.toFixed(0)} us, browser ${browserUs.toFixed(0)} us, ratio ${viewRatio.toFixed(2)} (medians of 5 pairs)`);
  console.log(`page transfer: plot3d ${transfers.plot3d} bytes, install ${transfers.install} bytes`);
  console.log(`page key to picture ${keyToPictureMs.toFixed(1)} ms (medians: the key's handler ${parts.handler.toFixed(1)}, ` +
              `the program to mode 19 ${parts.program.toFixed(1)}, the switch ${parts.modeSwitch.toFixed(1)}, ` +
              `the view to the canvas ${parts.view.toFixed(1)} ms)`);
} else {
  console.log(`| one view of 8,192 points in headless Chromium (WebAssembly) | ${browserUs.toFixed(0)} µs | the same source built natively: ${nativeUs.toFixed(0)} µs | ${viewRatio.toFixed(2)} |`);
  console.log(`| the page's first visit, compressed | plot3d ${kib(transfers.plot3d)}, install ${kib(transfers.install)} | | |`);
  console.log(`| the page from the key that answers the tilt to the picture on the canvas | ${keyToPictureMs.toFixed(1)} ms | | |`);
}
