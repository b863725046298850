// Both programs in headless Chromium, against the native build:
//   plot3d   keys typed into the page answer the dialogue, and each view on
//            the canvas is the native frame of the same session, every pixel
//   install  clicks and keys on the canvas tick a toggle, continue, edit the
//            path and install; the page lists the native tree, the ZIP of C:
//            holds its files byte for byte, and a reload keeps them
//   idle     a waiting screen keeps the main thread under 5% busy
// Usage: node browser_test.mjs CASE, with the environment that ctest sets.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";

import {
  andScreen, canvasPixels, comparePictures, openBrowser, openPage, readIndexedPng, requireEnv, runNative, sleep,
  temporaryDirectory,
} from "./browser.mjs";

async function typeKeys(page, text) {
  for (const c of text) {
    if (c === "\n") await page.keyboard.press("Enter");
    else await page.keyboard.type(c);
  }
}

// Waits until the text screen matches pattern; says what it shows if not.
async function waitForText(page, pattern) {
  try {
    await page.waitForFunction((source) => new RegExp(source).test(window.pageState.screenText), { timeout: 20000 },
                               pattern.source);
  } catch (error) {
    const shown = await page.evaluate(() => window.pageState.screenText);
    throw new Error(`the text screen never matched ${pattern}; it shows:\n${shown}`);
  }
}

// Two views with a refused division count between, then "n".  From a pipe
// each key is a line of its own.
async function plotterCase(session) {
  const frames = temporaryDirectory("web-test-frames-");
  const native = runNative(requireEnv("PLOT3D"), ["--display=none", `--frames=${frames}`],
                           "-1 1 -1 1\n1\n64 128\n30 45\n\ny\n60 30\n\nn\n");
  assert.equal(native.status, 0, native.stderr);
  const compareView = async (view) => {
    const picture = await canvasPixels(page);
    const frame = readIndexedPng(join(frames, `frame-000${view}.png`));
    const { count, first } = comparePictures(picture, frame);
    assert.equal(count, 0, `view ${view}: ${count} pixels differ from the native frame: ${first.join("; ")}`);
    console.log(`ok: view ${view} on the canvas is the native frame, all ${frame.width * frame.height} pixels`);
  };

  const { page, problems } = await openPage(session, "?program=plot3d");
  await waitForText(page, /Three Dimensional Plot\n+Smallest value for x\?/);
  // The typed reply shows on the text screen where it was typed, and the
  // check's complaint under it.
  await typeKeys(page, "-1 1 -1 1\n1\n");
  await waitForText(page, /Smallest value for x\?  -1 1 -1 1\nLargest value for x\?  Smallest value for y\?  /);
  // (The row of prompts wraps at column 80, inside the first of these.)
  await waitForText(page, /isions for x\?  1\n\? there must be at least 2 divisions\nNumber of divisions for x\?$/);
  await andScreen(page, () => typeKeys(page, "64 128\n30 45\n"));
  assert.equal(await page.evaluate(() => window.pageState.mode), "graphics");
  await compareView(1);
  await page.keyboard.press("Space");
  await waitForText(page, /^ +Three Dimensional Plot\n+Again \(y or n\)\?$/);
  await page.keyboard.type("y");
  await waitForText(page, /Again \(y or n\)\?  y\nRotation about the z-axis \(degrees\)\?$/);
  await andScreen(page, () => typeKeys(page, "60 30\n"));
  await compareView(2);
  await page.keyboard.press("Space");
  await waitForText(page, /Again \(y or n\)\?$/);
  await page.keyboard.type("n");
  await page.waitForFunction(() => window.pageState.ended, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.pageState.status), 0);
  // Standard output carries what it carries natively: the program's own
  // text, the echo of typed lines only on the screen.
  assert.equal(await page.evaluate(() => window.pageState.output), native.stdout);
  assert.deepEqual(problems, []);
  console.log("ok: the dialogue answered from the page's keyboard on the text screen, and the plotter ended with status 0");
  rmSync(frames, { recursive: true, force: true });
}

// The files under a directory, as DOS paths under C:.
function nativeTree(root) {
  const found = [];
  const walk = (directory) => {
    for (const name of readdirSync(directory).sort()) {
      const full = join(directory, name);
      const dos = `C:\\${relative(root, full).split("/").join("\\")}`;
      if (statSync(full).isDirectory()) {
        found.push(`${dos}\\`);
        walk(full);
      } else found.push(`${dos}  ${statSync(full).size} bytes`);
    }
  };
  walk(root);
  return found;
}

async function clickScreen(page, x, y) {
  const box = await (await page.$("#screen")).boundingBox();
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / 320, box.y + ((y + 0.5) * box.height) / 200);
}

async function fileList(page) {
  return page.$$eval("#files li", (items) => items.map((item) => item.textContent));
}

async function installerCase(session) {
  const script = [
    "click 64 130", // tick the engine's sources
    "click 89 178", // OK
    ...Array(8).fill("key backspace"),
    "ext 75", // cursor left erases too
    "type C:\\GAMES",
    "click 94 170", // OK: install
    "key space",
  ].join("\n");
  const work = temporaryDirectory("web-test-install-");
  const target = join(work, "target");
  spawnSync("mkdir", ["-p", target]);
  writeFileSync(join(work, "script"), `${script}\n`);
  const native = runNative(requireEnv("INSTALL"), ["--display=none", `--source=${requireEnv("DISK_DIR")}`,
                                                   `--target=${target}`, `--input=${join(work, "script")}`], "");
  assert.equal(native.status, 0, native.stderr);
  const expected = nativeTree(target);
  assert.ok(expected.some((line) => line.startsWith("C:\\GAMES\\ENGSRC\\ZEDENGSR.ZIP")), expected.join("\n"));

  const { page, problems } = await openPage(session, "?program=install");
  await page.waitForFunction(() => window.pageState.presents > 0, { timeout: 20000 });
  await andScreen(page, () => clickScreen(page, 64, 130));
  await andScreen(page, () => clickScreen(page, 89, 178));
  for (let i = 0; i < 8; i++) await andScreen(page, () => page.keyboard.press("Backspace"));
  await andScreen(page, () => page.keyboard.press("ArrowLeft"));
  for (const c of "C:\\GAMES") await andScreen(page, () => page.keyboard.type(c));
  await andScreen(page, () => clickScreen(page, 94, 170));
  await page.waitForFunction(() => window.pageState.presents > 0, { timeout: 20000 });
  await sleep(300);
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.pageState.ended && window.pageState.saved, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.pageState.status), 0);
  assert.deepEqual(await fileList(page), expected);
  console.log(`ok: the page lists the tree the native installer made (${expected.length} entries)`);

  // The ZIP as a visitor downloads it, read by unzip.
  const downloads = join(work, "downloads");
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.click("#download");
  const zip = join(downloads, "drive-c.zip");
  for (let waited = 0; !existsSync(zip) && waited < 20000; waited += 100) await sleep(100);
  assert.ok(existsSync(zip), "the ZIP of C: was downloaded");
  await sleep(200);
  const check = spawnSync("unzip", ["-t", zip], { encoding: "utf8" });
  assert.equal(check.status, 0, `unzip -t: ${check.stdout}${check.stderr}`);
  const members = spawnSync("unzip", ["-Z1", zip], { encoding: "utf8" }).stdout.trim().split("\n");
  const nativeFiles = expected.filter((line) => !line.endsWith("\\")).map((line) => line.split("  ")[0]);
  const zipFiles = members.filter((name) => !name.endsWith("/"));
  assert.deepEqual(zipFiles, nativeFiles.map((path) => path.slice(3).split("\\").join("/")));
  for (const name of zipFiles) {
    const inZip = spawnSync("unzip", ["-p", zip, name], { maxBuffer: 1 << 28 }).stdout;
    assert.ok(inZip.equals(readFileSync(join(target, name))), `${name} differs from the native install`);
    const onDisk = join(requireEnv("DISK_DIR"), name.split("/").pop());
    assert.ok(inZip.equals(readFileSync(onDisk)), `${name} differs from the disk's ${onDisk}`);
  }
  console.log(`ok: the downloaded ZIP holds the ${zipFiles.length} files byte for byte`);

  // A reload keeps the installation: C: lives in IndexedDB.
  const again = await openPage(session, "?program=install");
  await again.page.waitForFunction(() => document.querySelectorAll("#files li").length > 1, { timeout: 20000 });
  assert.deepEqual(await fileList(again.page), expected);
  console.log("ok: after a reload drive C: still holds the installation");
  assert.deepEqual(problems, []);
  assert.deepEqual(again.problems, []);
  rmSync(work, { recursive: true, force: true });
}

// The main thread's busy share over a few seconds, by Chromium's own
// count of the time its tasks took.
async function busyShare(page, seconds) {
  const before = await page.metrics();
  await sleep(seconds * 1000);
  const after = await page.metrics();
  return (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
}

async function idleCase(session) {
  const waits = [
    ["the plotter's first prompt", "?program=plot3d", async (page) => {
      await page.waitForFunction(() => window.pageState.screenText.includes("Smallest value for x?"));
    }],
    ["the plotter's picture", "?program=plot3d", async (page) => {
      await andScreen(page, () => typeKeys(page, "-1 1 -1 1 64 128 30 45\n"));
    }],
    ["the installer's first screen", "?program=install", async (page) => {
      await page.waitForFunction(() => window.pageState.presents > 0, { timeout: 20000 });
    }],
  ];
  for (const [what, query, reach] of waits) {
    const { page, problems } = await openPage(session, query);
    await reach(page);
    await sleep(500);
    const share = await busyShare(page, 3);
    console.log(`${what}: main thread ${(share * 100).toFixed(2)}% busy`);
    assert.ok(share < 0.05, `${what} keeps the main thread ${(share * 100).toFixed(1)}% busy`);
    assert.deepEqual(problems, []);
    await page.close();
  }
  console.log("ok: every waiting screen keeps the main thread under 5% busy");

  // A name every object has is no program: the page starts nothing and
  // throws nothing.
  for (const query of ["?program=constructor", "?program=__proto__", "?program=toString"]) {
    const page = await session.browser.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${session.site.url}index.html${query}`, { waitUntil: "load" });
    await sleep(300);
    assert.deepEqual(errors, [], query);
    assert.equal(await page.evaluate(() => window.pageState.program), null, query);
    await page.close();
  }
  console.log("ok: only the page's own programs start");
}

const cases = { plot3d: plotterCase, install: installerCase, idle: idleCase };
const name = process.argv[2];
if (!cases[name]) {
  console.error(`usage: browser_test.mjs ${Object.keys(cases).join("|")}`);
  process.exit(2);
}
const session = await openBrowser();
try {
  await cases[name](session);
} finally {
  await session.close();
}
