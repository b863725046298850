// The page around the browser build: picks the program (?program=plot3d or
// ?program=install), shows its screen on a canvas at the shape of a 4:3
// monitor, keeps drive C: in IndexedDB and offers it as a ZIP.
"use strict";

const programs = { plot3d: "The surface plotter", install: "The installer" };
// Each mode keeps a screen of its own as the program draws it, 720 x 400 or
// 320 x 200, its whole-number upscale, and its own canvas on the page, the
// box in device pixels, drawn from the one or the other.  Only the shown
// mode's canvas is in the page, as #screen, and a change of mode swaps them:
// nothing is allocated or resized then, where Chromium took about a
// millisecond to resize a canvas and another to draw on it first.  Every
// canvas is filled once it has its size, which makes the browser give it
// its store at once.
function filledBlack(target) {
  const context = target.getContext("2d", { alpha: false });
  context.fillStyle = "#000";
  context.fillRect(0, 0, target.width, target.height);
  return context;
}

function modeOf(width, height, page) {
  const screen = document.createElement("canvas");
  screen.width = width;
  screen.height = height;
  const upscale = document.createElement("canvas");
  return {
    screen, screenContext: filledBlack(screen), upscale, upscaleContext: upscale.getContext("2d", { alpha: false }),
    page, pageContext: page.getContext("2d", { alpha: false }), placement: null,
    // Whether the screen is all black, as after a change of mode, until the
    // program puts something on it.
    blank: true,
  };
}

const textPage = document.getElementById("screen");
const graphicsPage = textPage.cloneNode(false);
graphicsPage.removeAttribute("id");
const modes = { text: modeOf(720, 400, textPage), graphics: modeOf(320, 200, graphicsPage) };
let shown = modes.text;
window.screenSource = shown.screen;
let moduleReady = false;
const statusLine = document.getElementById("status");
const driveC = "/C";

// What tests and curious visitors can read: the program, the mode shown,
// whether it has ended and with what status, whether drive C: has been
// saved since, how many pictures the program has put up, the text screen's
// rows, and everything the program wrote to its standard output; how often
// the text screen was repainted (a cursor's blink aside) and how many pixels
// the last repaint handed over.
const pageState = {
  program: null, mode: "text", running: false, ended: false, status: null, saved: false, presents: 0,
  screenText: "", output: "", picture: null, textRepaints: 0, textPixels: 0,
};
window.pageState = pageState;

function setStatus(text) {
  statusLine.textContent = text;
}

// The module lays the canvases out, as the window lays out its picture: it
// answers with place() for the stage in device pixels and a mode, asked for
// both, so that the mode not shown is ready for a change.
function fitCanvas() {
  if (!moduleReady) return;
  const ratio = window.devicePixelRatio || 1;
  const stage = document.getElementById("stage");
  const width = Math.floor(stage.clientWidth * ratio), height = Math.floor(stage.clientHeight * ratio);
  for (const text of [1, 0]) Module._web_fit(width, height, text);
}

// A canvas given a new size is cleared and its store allocated anew, and
// the page's own canvas given a new style is laid out again with the page:
// each is done only when it changes.  Every draw covers the whole canvas,
// so one kept at its size shows nothing of what it held.  True when the
// size changed.
function resize(target, width, height) {
  const changed = target.width !== width || target.height !== height;
  if (target.width !== width) target.width = width;
  if (target.height !== height) target.height = height;
  return changed;
}

function setStyleSize(target, width, height) {
  if (target.style.width !== width) target.style.width = width;
  if (target.style.height !== height) target.style.height = height;
}

// A mode's box, width x height device pixels, and the upscale to draw it
// from unless nearest alone draws it; the shown mode's drawn at once, and
// the other's canvases given their store.
function place(text, width, height, upscaleWidth, upscaleHeight, nearest) {
  const mode = modes[text ? "text" : "graphics"];
  const ratio = window.devicePixelRatio || 1;
  const resized = resize(mode.page, width, height);
  setStyleSize(mode.page, `${width / ratio}px`, `${height / ratio}px`);
  if (!nearest && resize(mode.upscale, upscaleWidth, upscaleHeight) && mode !== shown) filledBlack(mode.upscale);
  mode.placement = { width, height, nearest };
  if (mode === shown) draw();
  else if (resized) filledBlack(mode.page);
}

// The shown screen into its box: nearest alone, or nearest to the
// whole-number upscale and then smoothly to the box, so that no column or
// row is lost.  A screen just cleared is black however it is scaled, and is
// filled so.
function draw() {
  const { placement, page, pageContext, upscale, upscaleContext, screen } = shown;
  if (!placement) return;
  if (shown.blank) {
    filledBlack(page);
    return;
  }
  if (placement.nearest) {
    pageContext.imageSmoothingEnabled = false;
    pageContext.drawImage(screen, 0, 0, page.width, page.height);
    return;
  }
  upscaleContext.imageSmoothingEnabled = false;
  upscaleContext.drawImage(screen, 0, 0, upscale.width, upscale.height);
  pageContext.imageSmoothingEnabled = true;
  pageContext.imageSmoothingQuality = "high";
  pageContext.drawImage(upscale, 0, 0, page.width, page.height);
}

// The mode's screen cleared and its canvas put in the page in place of
// the other's, keeping the focus.
function showScreen(name) {
  pageState.mode = name;
  const mode = modes[name];
  filledBlack(mode.screen);
  mode.blank = true;
  if (mode !== shown) {
    const focused = document.activeElement === shown.page;
    shown.page.replaceWith(mode.page);
    shown.page.removeAttribute("id");
    mode.page.id = "screen";
    if (focused) mode.page.focus({ preventScroll: true });
    shown = mode;
    window.screenSource = mode.screen;
  }
  draw();
}

// The text screen as the VGA draws it, 720 x 400; mode 19, 320 x 200.
// Each has its 4:3 box.
function showText() {
  showScreen("text");
}

function showGraphics() {
  showScreen("graphics");
}

// The module's pixels as an image without copying them: putImageData
// copies them itself, before the module runs again.
function imageOf(bytes, width, height) {
  return new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4), width, height);
}

function putScreen(rgba) {
  shown.screenContext.putImageData(imageOf(rgba, 320, 200), 0, 0);
  shown.blank = false;
  draw();
  pageState.presents++;
}

function putTextCell(rgba, x, y, width, height) {
  shown.screenContext.putImageData(imageOf(rgba, width, height), x, y);
  shown.blank = false;
  draw();
}

// The strips of the text screen that changed, each (row, x, width) and 16
// lines tall, their pixels one after another in rgba.
function putText(rgba, strips, rows) {
  let offset = 0, pixels = 0;
  for (let i = 0; i < strips.length; i += 3) {
    const [row, x, width] = strips.slice(i, i + 3);
    const bytes = width * 16 * 4;
    shown.screenContext.putImageData(imageOf(rgba.subarray(offset, offset + bytes), width, 16), x, row * 16);
    offset += bytes;
    pixels += width * 16;
  }
  if (pixels > 0) shown.blank = false;
  // No strips: the rows alone, for a screen that mode 19 covers next.
  if (pixels === 0) {
    pageState.screenText = rows.replace(/\n+$/, "");
    return;
  }
  draw();
  pageState.screenText = rows.replace(/\n+$/, "");
  pageState.textRepaints++;
  pageState.textPixels = pixels;
}

// Sound starts only after the visitor has pressed a key or clicked, as
// browsers require.
let audio = null;
function wakeAudio() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio && audio.state === "suspended") audio.resume();
}
document.addEventListener("keydown", wakeAudio, true);
document.addEventListener("mousedown", wakeAudio, true);

function tone(frequency, seconds) {
  if (!audio || audio.state !== "running" || frequency <= 0) return;
  const oscillator = audio.createOscillator();
  const gain = audio.createGain();
  oscillator.type = "square";
  oscillator.frequency.value = frequency;
  gain.gain.value = 0.08;
  oscillator.connect(gain).connect(audio.destination);
  const now = audio.currentTime;
  oscillator.start(now);
  oscillator.stop(now + seconds);
}

// Drive C: as the files under /C, sorted, as DOS paths.
function listDrive(FS) {
  const found = [];
  const walk = (path, dosPath) => {
    for (const name of FS.readdir(path).sort()) {
      if (name === "." || name === "..") continue;
      const full = `${path}/${name}`;
      const stat = FS.stat(full);
      const dos = dosPath ? `${dosPath}\\${name}` : name;
      if (FS.isDir(stat.mode)) {
        found.push({ path: full, name: `${dos}\\`, directory: true, size: 0, date: stat.mtime });
        walk(full, dos);
      } else {
        found.push({ path: full, name: dos, directory: false, size: stat.size, date: stat.mtime });
      }
    }
  };
  walk(driveC, "");
  return found;
}

function showFiles() {
  const FS = Module.FS;
  const list = document.getElementById("files");
  list.textContent = "";
  const files = listDrive(FS);
  for (const file of files) {
    const item = document.createElement("li");
    item.textContent = file.directory ? `C:\\${file.name}` : `C:\\${file.name}  ${file.size} bytes`;
    list.appendChild(item);
  }
  if (files.length === 0) list.appendChild(document.createElement("li")).textContent = "(empty)";
  document.getElementById("download").disabled = files.length === 0;
}

function driveZip() {
  const FS = Module.FS;
  const entries = listDrive(FS).map((file) => ({
    name: file.name.replace(/\\/g, "/"),
    data: file.directory ? null : FS.readFile(file.path),
    date: new Date(file.date),
  }));
  return Zip.build(entries);
}
window.driveZip = driveZip;

function saveDrive(then) {
  Module.FS.syncfs(false, (error) => {
    if (error) console.error("drive C: could not be saved:", error);
    pageState.saved = !error;
    if (then) then();
  });
}

function download() {
  const blob = new Blob([driveZip()], { type: "application/zip" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "drive-c.zip";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The canvas as shown, the 4:3 box at its scale, as a PNG download named
// after the program and the local time, as the window's Print Screen names
// its picture.  The last one is kept in pageState for the tests.
function savePicture() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, "0");
  const stamp = `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
                `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  const link = document.createElement("a");
  link.href = shown.page.toDataURL("image/png");
  link.download = `${pageState.program}-${stamp}.png`;
  pageState.picture = { name: link.download, url: link.href };
  document.body.appendChild(link);
  link.click();
  link.remove();
}

function emptyDrive() {
  const FS = Module.FS;
  for (const file of listDrive(FS).reverse()) {
    if (file.directory) FS.rmdir(file.path);
    else FS.unlink(file.path);
  }
  saveDrive(showFiles);
}

function programEnded(status) {
  pageState.running = false;
  pageState.ended = true;
  pageState.status = status;
  setStatus(`${programs[pageState.program]} has ended${status ? ` (status ${status})` : ""}.`);
  document.getElementById("restart").hidden = false;
  if (pageState.program === "install")
    saveDrive(showFiles);
}

function start(program) {
  pageState.program = program;
  // The style sheet shows the stage and this program's guide from here, so
  // the screen is fitted to the stage again, as after any change of size.
  document.body.dataset.program = program;
  window.dispatchEvent(new Event("resize"));
  document.getElementById(`choose-${program}`).classList.add("current");
  document.title = `${program} - plot3d and install`;
  setStatus(`${programs[program]} is loading…`);
  showText();
  let errorLine = "";
  window.Module = {
    arguments: [],
    driveC: program === "install" ? driveC : null,
    // The console's keys come from the canvas; standard input is never read.
    stdin: () => null,
    stdout: (byte) => {
      pageState.output += String.fromCharCode(byte);
    },
    stderr: (byte) => {
      if (byte !== 10) errorLine += String.fromCharCode(byte);
      else {
        console.log(`${program}: ${errorLine}`);
        errorLine = "";
      }
    },
    web: {
      showGraphics: (on) => (on ? showGraphics() : showText()), putScreen, putText, putTextCell, place, tone, hideCursor,
      programEnded,
    },
    onRuntimeInitialized: () => {
      pageState.running = true;
      moduleReady = true;
      fitCanvas();
      setStatus(`${programs[program]} is running.`);
      document.getElementById("save-picture").hidden = false;
      if (program === "install") {
        document.getElementById("drive").hidden = false;
        showFiles();
      }
      shown.page.focus();
    },
    onAbort: (what) => {
      pageState.running = false;
      setStatus(`${programs[program]} stopped: ${what}`);
    },
  };
  const script = document.createElement("script");
  script.src = `${program}.js`;
  document.body.appendChild(script);
}

function hideCursor(hide) {
  for (const mode of Object.values(modes)) mode.page.classList.toggle("no-cursor", hide);
}

window.addEventListener("resize", fitCanvas);
for (const { page } of Object.values(modes)) {
  page.addEventListener("contextmenu", (event) => event.preventDefault());
  page.addEventListener("mousedown", () => page.focus());
}
document.getElementById("restart").addEventListener("click", () => location.reload());
document.getElementById("download").addEventListener("click", download);
document.getElementById("save-picture").addEventListener("click", savePicture);
document.getElementById("empty").addEventListener("click", emptyDrive);

const asked = new URLSearchParams(location.search).get("program");
// Only the page's own programs: `in` would also find "constructor" and
// "__proto__" on every object.
if (asked !== null && Object.hasOwn(programs, asked)) start(asked);
else showText();
