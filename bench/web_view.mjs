// One view of 8,192 points in headless Chromium against the same source
// built natively (bench/view_timing.cpp), and what the page transfers to
// start either program.  Prints two table rows for bench/run, or with
// --plain one line each.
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

const native = spawnSync(join(build, "bin", "view_timing"), { encoding: "utf8" });
if (native.status !== 0) throw new Error(`view_timing: ${native.stderr}`);
const nativeUs = microseconds(native.stdout);

// The benchmark is built apart from the page (build/web-bench) and served
// by a server of its own.
const session = await openBrowser();
const benchSite = await serve(join(build, "web-bench"));
let browserUs, transfers;
try {
  const page = await session.browser.newPage();
  await page.goto(`${benchSite.url}web_view.html`);
  await page.waitForFunction(() => window.timing.includes("view_us"), { timeout: 120000 });
  browserUs = microseconds(await page.evaluate(() => window.timing));
  await page.close();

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
} finally {
  benchSite.server.close();
  await session.close();
}

const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
if (process.argv.includes("--plain")) {
  console.log(`view native ${nativeUs.toFixed(0)} us, browser ${browserUs.toFixed(0)} us, ratio ${(browserUs / nativeUs).toFixed(2)}`);
  console.log(`page transfer: plot3d ${transfers.plot3d} bytes, install ${transfers.install} bytes`);
} else {
  console.log(`| one view of 8,192 points in headless Chromium (WebAssembly) | ${browserUs.toFixed(0)} µs | the same source built natively: ${nativeUs.toFixed(0)} µs | ${(browserUs / nativeUs).toFixed(2)} |`);
  console.log(`| the page's first visit, compressed | plot3d ${kib(transfers.plot3d)}, install ${kib(transfers.install)} | | |`);
}
