// Both programs in headless Chromium, against the native build:
//   plot3d   keys typed into the page answer the dialogue, and each view on
//            the canvas is the native frame of the same session, every pixel
//   install  clicks and keys on the canvas tick a toggle, continue, edit the
//            path and install; the page lists the native tree, the ZIP of C:
//            holds its files byte for byte, and a reload keeps them
//   idle     a waiting screen keeps the main thread under 5% busy
//   page     the first page says what each program is and what to type,
//            the suggested dialogue draws a picture, and at 1280 x 800 the
//            screen, the program's guide and drive C: are all in view
//   transfer a first visit comes compressed, a reload costs only 304s
//   options  bad options end both programs in the page as they end the
//            native ones, with the same status and standard error; what the
//            browser cannot honour is refused with status 2
//   sizes    the text screen in common viewports and a phone's: legible,
//            smoothly scaled where the factor is not whole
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
    // In its whole multiple of 320 x 240 the page shows it by nearest:
    // each pixel of the box is the screen pixel under its centre.
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const { width, height } = canvas;
      const box = canvas.getContext("2d").getImageData(0, 0, width, height).data;
      const screen = window.screenSource.getContext("2d").getImageData(0, 0, 320, 200).data;
      let wrong = 0;
      for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
          const sx = Math.floor(((2 * x + 1) * 320) / (2 * width)), sy = Math.floor(((2 * y + 1) * 200) / (2 * height));
          for (let channel = 0; channel < 3; channel++)
            if (box[4 * (y * width + x) + channel] !== screen[4 * (sy * 320 + sx) + channel]) wrong++;
        }
      return { width, height, wrong };
    });
    assert.deepEqual(shown, { width: 640, height: 480, wrong: 0 }, `view ${view} as the page shows it`);
  };
  // "Save picture" downloads the canvas as shown: a PNG of the box, named
  // after the program and the time.  The keys stay with the program.
  const savePicture = async () => {
    await page.click("#save-picture");
    const saved = await page.evaluate(async () => {
      const { name, url } = window.pageState.picture;
      const image = new Image();
      image.src = url;
      await image.decode();
      return { name, png: url.startsWith("data:image/png;base64,"), width: image.naturalWidth,
               height: image.naturalHeight, same: url === document.getElementById("screen").toDataURL("image/png") };
    });
    assert.match(saved.name, /^plot3d-\d{4}-\d\d-\d\d-\d{6}\.png$/);
    assert.deepEqual({ ...saved, name: undefined }, { name: undefined, png: true, width: 640, height: 480, same: true });
    assert.equal(await page.evaluate(() => window.pageState.mode), "graphics");
    await page.focus("#screen");
    console.log(`ok: Save picture made ${saved.name}, the canvas's 640 x 480`);
  };

  const { page, problems } = await openPage(session, "?program=plot3d");
  await waitForText(page, /Three Dimensional Plot\n+Smallest value for x\?/);
  // One typed character hands the page two cells: the character, and the
  // cursor where it has moved to.
  await typeKeys(page, "-");
  await waitForText(page, /Smallest value for x\?  -$/);
  assert.equal(await page.evaluate(() => window.pageState.textPixels), 2 * 9 * 16, "the pixels for one character");
  // The typed reply shows on the text screen where it was typed, and the
  // check's complaint under it: the echo, the complaint and the prompt
  // again are written before the next wait, and repainted once.
  await typeKeys(page, "1 1 -1 1\n1");
  await waitForText(page, /isions for x\?  1$/);
  await sleep(200);
  const repaints = await page.evaluate(() => window.pageState.textRepaints);
  await typeKeys(page, "\n");
  await waitForText(page, /Smallest value for x\?  -1 1 -1 1\nLargest value for x\?  Smallest value for y\?  /);
  // (The row of prompts wraps at column 80, inside the first of these.)
  await waitForText(page, /isions for x\?  1\n\? there must be at least 2 divisions\nNumber of divisions for x\?$/);
  await sleep(200);
  assert.equal(await page.evaluate(() => window.pageState.textRepaints) - repaints, 1, "repaints for the burst");
  await andScreen(page, () => typeKeys(page, "64 128\n30 45\n"));
  assert.equal(await page.evaluate(() => window.pageState.mode), "graphics");
  await compareView(1);
  await savePicture();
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

// The box of the element matching selector, and whether it lies wholly in
// the viewport.
async function placed(page, selector) {
  return page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    const inView = box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 &&
                   box.right <= window.innerWidth && box.bottom <= window.innerHeight;
    return { left: box.left, top: box.top, right: box.right, bottom: box.bottom, inView };
  });
}

function apart(a, b) {
  return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

async function pageCase(session) {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`${session.site.url}index.html`, { waitUntil: "load" });
  const text = await page.evaluate(() => document.body.innerText);
  const says = [
    ["what the plotter draws", /plot3d draws a shaded picture of one fixed surface/],
    ["the grid's limit", /at least 2 each, and they multiply to at most 8,192 points/],
    ["what to type", /Smallest value for x\?  -1\nLargest value for x\?  1\n/],
    ["how a picture ends", /Any key ends the picture; y at “Again \(y or n\)\?”/],
    ["what the installer does", /install copies a product's archives from its disk \(drive A:\) to the hard disk, drive C:/],
    ["how to drive it", /Tick the archives[^]*click OK[^]*Edit the target directory[^]*Esc or Quit leaves/],
  ];
  for (const [what, pattern] of says) assert.match(text, pattern, `the first page says ${what}`);
  for (const program of ["plot3d", "install"]) {
    const link = await page.$eval(`#about-${program} .start a`, (a) => [a.textContent, a.getAttribute("href")]);
    assert.equal(link[1], `?program=${program}`, `${program}'s description starts it`);
    assert.ok((await placed(page, `#about-${program}`)).inView, `${program}'s description is in view`);
  }
  const dialogue = await page.$eval("#about-plot3d .dialogue", (pre) => pre.textContent);
  await page.close();
  console.log("ok: before a program is chosen, the page says what each one is and how to use it");

  // The dialogue as the page suggests it, typed answer by answer after the
  // prompt it stands beside, ends in a picture.
  const plotter = await openPage(session, "?program=plot3d");
  await plotter.page.setViewport({ width: 1280, height: 800 });
  const exchanges = dialogue.split("\n").map((line) => /^(.*\?)  (\S+)$/.exec(line));
  assert.equal(exchanges.filter((exchange) => !exchange).length, 0, `every line is a prompt and a reply:\n${dialogue}`);
  for (const [index, [, prompt, reply]] of exchanges.entries()) {
    const escaped = prompt.replace(/[()?]/g, "\\$&");
    await waitForText(plotter.page, new RegExp(`${escaped} *$`));
    if (index < exchanges.length - 1) await typeKeys(plotter.page, `${reply}\n`);
    else await andScreen(plotter.page, () => typeKeys(plotter.page, `${reply}\n`));
  }
  assert.equal(await plotter.page.evaluate(() => window.pageState.mode), "graphics");
  const guide = await placed(plotter.page, "#about-plot3d .dialogue");
  const screen = await placed(plotter.page, "#screen");
  assert.ok(guide.inView && screen.inView && apart(guide, screen), `the dialogue ${JSON.stringify(guide)} beside the screen ${JSON.stringify(screen)}`);
  assert.ok(await plotter.page.$eval("#about-plot3d .dialogue", (pre) => pre.scrollWidth <= pre.clientWidth), "the dialogue's lines are not cut");
  assert.equal(await plotter.page.$eval("#about-install", (element) => element.offsetParent), null, "the installer's guide is hidden");
  assert.deepEqual(plotter.problems, []);
  await plotter.page.close();
  console.log(`ok: the page's dialogue (${exchanges.length} answers) draws a picture, and it shows beside the screen`);

  const installer = await openPage(session, "?program=install");
  await installer.page.setViewport({ width: 1280, height: 800 });
  await installer.page.waitForFunction(() => document.querySelectorAll("#files li").length > 0);
  const drive = await placed(installer.page, "#drive");
  const canvas = await placed(installer.page, "#screen");
  assert.ok(drive.inView && canvas.inView && apart(drive, canvas), `drive C: ${JSON.stringify(drive)} beside the screen ${JSON.stringify(canvas)}`);
  assert.equal(await installer.page.$eval("#about-plot3d", (element) => element.offsetParent), null, "the plotter's guide is hidden");
  assert.deepEqual(installer.problems, []);
  await installer.page.close();
  console.log("ok: at 1280 x 800 the installer's screen and drive C: are both in view, side by side");
}

// Every response a visit's tab received, from Chromium's own network log:
// the path, the status on the wire (a revalidated file's response reads
// 200, the copy from the cache; the status the server sent comes apart),
// the encoding and the bytes it took on the wire.
async function networkLog(page) {
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const log = new Map();
  const entry = (requestId) => {
    if (!log.has(requestId)) log.set(requestId, { path: null, status: null, encoding: "", bytes: null });
    return log.get(requestId);
  };
  cdp.on("Network.responseReceived", ({ requestId, response }) => {
    entry(requestId).path = new URL(response.url).pathname;
  });
  cdp.on("Network.responseReceivedExtraInfo", ({ requestId, statusCode, headers }) => {
    const lower = Object.fromEntries(Object.entries(headers).map(([key, value]) => [key.toLowerCase(), value]));
    Object.assign(entry(requestId), { status: statusCode, encoding: lower["content-encoding"] || "" });
  });
  cdp.on("Network.loadingFinished", ({ requestId, encodedDataLength }) => {
    entry(requestId).bytes = encodedDataLength;
  });
  const complete = (item) => item.path !== null && item.status !== null && item.bytes !== null;
  return {
    clear: () => log.clear(),
    // Once every response has been read to its end.
    async entries() {
      for (let waited = 0; ![...log.values()].every(complete) && waited < 10000; waited += 50) await sleep(50);
      return [...log.values()];
    },
  };
}

async function transferCase(session) {
  const webDir = requireEnv("WEB_DIR");
  const total = (entries) => entries.reduce((sum, entry) => sum + entry.bytes, 0);
  for (const program of ["plot3d", "install"]) {
    const visitor = await session.browser.createBrowserContext();
    const page = await visitor.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`uncaught: ${error.message}`));
    const log = await networkLog(page);
    const visit = async (go) => {
      log.clear();
      await go();
      await page.waitForFunction(() => window.pageState && window.pageState.running, { timeout: 60000 });
      return log.entries();
    };

    const first = await visit(() => page.goto(`${session.site.url}index.html?program=${program}`, { waitUntil: "load" }));
    const files = first.map((entry) => ({ ...entry, size: statSync(join(webDir, entry.path)).size }));
    assert.ok(files.some((entry) => entry.path === `/${program}.wasm`), first.map((entry) => entry.path).join(" "));
    for (const entry of files) {
      assert.equal(entry.status, 200, entry.path);
      // Below a kilobyte gzip may cost more than it saves.
      if (entry.size > 1024) assert.match(entry.encoding, /^(gzip|br)$/, `${entry.path} came compressed`);
    }
    const raw = files.reduce((sum, entry) => sum + entry.size, 0);
    const sent = total(first);
    assert.ok(sent < raw, `the first visit took ${sent} bytes for ${raw} bytes of files`);
    console.log(`${program}: first visit ${(sent / 1024).toFixed(0)} KiB on the wire for ${(raw / 1024).toFixed(0)} KiB of files`);

    // A reload asks for every file again and gets "not modified" for each.
    const again = await visit(() => page.reload({ waitUntil: "load" }));
    assert.deepEqual(again.map((entry) => entry.path).sort(), first.map((entry) => entry.path).sort());
    for (const entry of again) assert.equal(entry.status, 304, `${entry.path} on the reload`);
    const resent = total(again);
    assert.ok(resent < sent / 50, `the reload took ${resent} bytes, the first visit ${sent}`);
    console.log(`${program}: reload ${resent} bytes, all ${again.length} files answered 304`);
    assert.deepEqual(problems, []);
    await visitor.close();
  }
  console.log("ok: a first visit comes compressed and a reload fetches almost nothing");
}


// The program in the page with these arguments, to its end: its status
// and what it wrote on standard error, which the page logs a line at a time
// after the program's name.
async function runInPage(session, program, args) {
  const page = await session.browser.newPage();
  const prefix = `${program}: `;
  const lines = [];
  page.on("console", (message) => {
    if (message.type() === "log" && message.text().startsWith(prefix)) lines.push(message.text().slice(prefix.length));
  });
  // The page starts the program with no arguments; these are put into the
  // Module object as the page hands it over.
  await page.evaluateOnNewDocument((words) => {
    let module;
    Object.defineProperty(window, "Module", {
      configurable: true,
      get: () => module,
      set: (value) => {
        module = value;
        if (value && typeof value === "object") value.arguments = words;
      },
    });
  }, args);
  await page.goto(`${session.site.url}index.html?program=${program}`, { waitUntil: "load" });
  await page.waitForFunction(() => window.pageState && window.pageState.ended, { timeout: 60000 });
  const status = await page.evaluate(() => window.pageState.status);
  await page.close();
  // The page takes each byte as emscripten hands it over, signed; as
  // latin1, like the native run's.
  const bytes = (line) => Array.from(line, (c) => String.fromCharCode(c.charCodeAt(0) & 0xff)).join("");
  return { status, stderr: lines.map((line) => `${bytes(line)}\n`).join("") };
}

async function optionsCase(session) {
  const programs = { plot3d: requireEnv("PLOT3D"), install: requireEnv("INSTALL") };
  const same = [
    ["plot3d", ["--bogus"]],
    ["plot3d", ["--display=vga"]],
    ["plot3d", ["--console=none"]],
    ["plot3d", ["--input=/no/such/script"]],
    ["plot3d", ["--source=/A"]],
    ["install", ["picture"]],
    ["install", ["--mount=Q"]],
    ["install", ["--source=/no/such/disk"]],
    ["install", ["--input=/no/such/script"]],
  ];
  for (const [program, args] of same) {
    const native = runNative(programs[program], args, "");
    const inPage = await runInPage(session, program, args);
    assert.equal(native.status, 2, `${program} ${args}: ${native.stderr}`);
    assert.equal(inPage.status, native.status, `${program} ${args}`);
    assert.equal(inPage.stderr, native.stderr, `${program} ${args}`);
  }
  // A script that does not parse (the disk's READ.ME), where each build
  // keeps the disk.
  const nativeScript = join(requireEnv("DISK_DIR"), "READ.ME");
  const native = runNative(programs.install, [`--input=${nativeScript}`], "");
  const inPage = await runInPage(session, "install", ["--input=/A/READ.ME"]);
  assert.equal(native.status, 2, native.stderr);
  assert.equal(inPage.status, 2);
  assert.match(native.stderr, /line 1: /);
  assert.equal(inPage.stderr, native.stderr.replaceAll(nativeScript, "/A/READ.ME"));
  console.log(`ok: ${same.length + 1} bad option sets end both builds alike`);
  const refused = [
    ["plot3d", ["--frames=/tmp/frames"], "plot3d: --frames: the browser build saves no frames\n"],
    ["plot3d", ["--terminal-graphics=sixel"], "plot3d: --terminal-graphics: the browser build has no terminal\n"],
    ["install", ["--console=terminal"], "install: --console=terminal: the browser build has no terminal\n"],
    ["install", ["--display=window"], "install: unknown display 'window'\n"],
    ["plot3d", ["--display=terminal"], "plot3d: unknown display 'terminal'\n"],
    ["plot3d", ["--fullscreen"], "plot3d: --fullscreen: the browser build has no window of its own\n"],
  ];
  for (const [program, args, line] of refused) {
    const inPage = await runInPage(session, program, args);
    assert.equal(inPage.status, 2, `${program} ${args}`);
    assert.ok(inPage.stderr.startsWith(line), `${program} ${args}: ${inPage.stderr}`);
  }
  console.log("ok: what the browser cannot honour is refused with status 2");
}



// The first prompt in each viewport: the canvas is the text screen's 4:3
// box in device pixels and inside the viewport, at least 720 CSS pixels
// wide where the viewport has room for it, and blended where rows or
// columns are scaled by a fraction (nearest alone would show the text's
// two colours only, and drop or double its lines).
async function sizesCase(session) {
  const viewports = [
    { width: 1366, height: 768, deviceScaleFactor: 1, least: 720 },
    { width: 1280, height: 800, deviceScaleFactor: 1, least: 720 },
    { width: 640, height: 480, deviceScaleFactor: 1, least: 0 },
    { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, least: 0 },
  ];
  for (const { least, ...viewport } of viewports) {
    const { page, problems } = await openPage(session, "?program=plot3d", viewport);
    await waitForText(page, /Smallest value for x\?/);
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const rect = canvas.getBoundingClientRect();
      const { width, height } = canvas;
      const rgba = canvas.getContext("2d").getImageData(0, 0, width, height).data;
      let lit = 0, between = 0;
      for (let i = 0; i < rgba.length; i += 4) {
        if (rgba[i + 1] >= 0xa0) lit++;
        else if (rgba[i + 1] > 0x10) between++;
      }
      return { width, height, cssWidth: rect.width, cssHeight: rect.height, left: rect.left, right: rect.right,
               ratio: window.devicePixelRatio, lit, between };
    });
    const what = `${viewport.width} x ${viewport.height}: ${JSON.stringify(seen)}`;
    assert.ok(Math.abs(seen.width * 3 - seen.height * 4) <= 4, `4:3 in ${what}`);
    assert.ok(Math.abs(seen.cssWidth * seen.ratio - seen.width) <= 1, `device pixels in ${what}`);
    assert.ok(seen.left >= 0 && seen.right <= viewport.width, `inside the viewport in ${what}`);
    assert.ok(seen.cssWidth >= least, `at least ${least} wide in ${what}`);
    assert.ok(seen.lit > 0 && seen.between > 0, `lit and blended pixels in ${what}`);
    assert.deepEqual(problems, []);
    console.log(`ok: the text screen at ${viewport.width} x ${viewport.height} is ${seen.cssWidth} x ${seen.cssHeight}`);
    await page.close();
  }
  // A resize while the program waits for a key lays the canvas out again,
  // in the text mode and in mode 19.
  const { page, problems } = await openPage(session, "?program=plot3d", { width: 1366, height: 768 });
  await waitForText(page, /Smallest value for x\?/);
  await page.setViewport({ width: 640, height: 480 });
  await page.waitForFunction(() => document.getElementById("screen").width === 480, { timeout: 20000 });
  await andScreen(page, () => typeKeys(page, "-1 1 -1 1 64 128 30 45\n"));
  // Mode 19 in the larger viewport: a whole multiple of 320, wider than before.
  await page.setViewport({ width: 1366, height: 768 });
  await page.waitForFunction(() => {
    const width = document.getElementById("screen").width;
    return width > 480 && width % 320 === 0;
  }, { timeout: 20000 });
  await page.setViewport({ width: 300, height: 400 });
  await page.waitForFunction(() => document.getElementById("screen").width === 300, { timeout: 20000 });
  assert.deepEqual(problems, []);
  console.log("ok: a resize lays the canvas out again in either mode");
  await page.close();
}


const cases = {
  plot3d: plotterCase, install: installerCase, idle: idleCase, page: pageCase, transfer: transferCase,
  options: optionsCase, sizes: sizesCase,
};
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
