// What the browser tests share: headless Chromium through puppeteer-core,
// a page server of their own on 127.0.0.1, a watch on the page's console,
// and readers for the native program's frames.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import puppeteer from "puppeteer-core";

import { serve } from "../../../web/serve.mjs";

export function requireEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; ctest sets it`);
  return value;
}

export function temporaryDirectory(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

// The system's Chromium, headless, with a profile of its own; never a
// browser that puppeteer would fetch.
export async function openBrowser() {
  const profile = temporaryDirectory("web-test-profile-");
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: requireEnv("CHROMIUM"),
    headless: true,
    args,
    defaultViewport: { width: 1024, height: 768 },
  });
  const site = await serve(requireEnv("WEB_DIR"));
  return {
    browser,
    site,
    async close() {
      await browser.close();
      site.server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page whose console errors, uncaught exceptions, failed requests and
// error responses are all collected in problems; in a viewport of its own
// if one is given (puppeteer's setViewport).
export async function openPage(session, query, viewport) {
  const page = await session.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`uncaught: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  await page.goto(`${session.site.url}index.html${query}`, { waitUntil: "load" });
  await page.waitForFunction(() => window.pageState && window.pageState.running, { timeout: 60000 });
  return { page, problems };
}

// How many times the program has put up the screen: the page counts them.
export async function presents(page) {
  return page.evaluate(() => window.pageState.presents);
}

// Does action and waits until the program has put up a new screen.
export async function andScreen(page, action) {
  const before = await presents(page);
  await action();
  await page.waitForFunction((count) => window.pageState.presents > count, { timeout: 20000 }, before);
}

// The screen as the program drew it, before it is scaled to the page's
// box: 320 x 200 or 720 x 400 RGBA.
export async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const canvas = window.screenSource;
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, rgba: Array.from(rgba) };
  });
  return data;
}

// An 8-bit indexed PNG of the native build as RGB triples through its PLTE.
export function readIndexedPng(file) {
  const bytes = readFileSync(file);
  let at = 8;
  let width = 0, height = 0, palette = null;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(`${file}: not an 8-bit indexed PNG`);
    } else if (type === "PLTE") palette = body;
    else if (type === "IDAT") idat.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const indices = new Uint8Array(width * height);
  const previous = new Uint8Array(width);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    const out = new Uint8Array(width);
    for (let x = 0; x < width; x++) {
      const left = x > 0 ? out[x - 1] : 0;
      const up = previous[x];
      const corner = x > 0 ? previous[x - 1] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      out[x] = (row[x] + predictor) & 0xff;
    }
    indices.set(out, y * width);
    previous.set(out);
  }
  return { width, height, rgb: (i) => [palette[3 * indices[i]], palette[3 * indices[i] + 1], palette[3 * indices[i] + 2]] };
}

// Pixels where the canvas and the frame differ, with the first few.
export function comparePictures(canvas, frame) {
  if (canvas.width !== frame.width || canvas.height !== frame.height)
    return { count: -1, first: [`canvas ${canvas.width}x${canvas.height}, frame ${frame.width}x${frame.height}`] };
  let count = 0;
  const first = [];
  for (let i = 0; i < frame.width * frame.height; i++) {
    const want = frame.rgb(i);
    const got = canvas.rgba.slice(4 * i, 4 * i + 3);
    if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2] || canvas.rgba[4 * i + 3] !== 255) {
      if (first.length < 5) first.push(`(${i % frame.width}, ${Math.floor(i / frame.width)}): ${got} for ${want}`);
      count++;
    }
  }
  return { count, first };
}

// A native program run to its end with input on standard input.
export function runNative(program, args, input) {
  const result = spawnSync(program, args, { input, encoding: "latin1", timeout: 60000 });
  if (result.error) throw result.error;
  return result;
}

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}
