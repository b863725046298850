// A static server for the built page, on 127.0.0.1 only.
//   node web/serve.mjs DIR [PORT]     (make serve-web; PORT 8000, 0 for any)
// The browser tests start one of their own through serve().
//
// Debian's serve-static answers files, with ETag and Last-Modified, 304 to
// a request that names the copy the browser has, and 400 for a path that
// does not decode; Debian's compression gzips a response whose browser asks
// for it.  Every response must be revalidated (no-cache), so a rebuilt page
// shows at once and an unchanged one costs a 304.
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { extname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};
// Already compressed; gzip would only cost time.
const compressed = new Set([".png", ".zip"]);

// Debian keeps its node packages in /usr/share/nodejs, which Debian's own
// node searches and a node from elsewhere does not: there the search path
// gains it, for the package and for what the package requires in turn.
function debianPackage(name) {
  const require = createRequire(import.meta.url);
  try {
    return require(name);
  } catch (error) {
    if (error.code !== "MODULE_NOT_FOUND") throw error;
    const Module = require("node:module");
    process.env.NODE_PATH = [process.env.NODE_PATH, "/usr/share/nodejs"].filter(Boolean).join(":");
    Module._initPaths();
    return require(name);
  }
}
const serveStatic = debianPackage("serve-static");
const compression = debianPackage("compression");

// Resolves with {server, url, transferred()}: the bytes sent so far,
// headers and (compressed) bodies, as they went onto the connections.
export function serve(directory, port = 0) {
  const files = serveStatic(resolve(directory), {
    fallthrough: false,
    index: ["index.html"],
    setHeaders: (response, path) => {
      response.setHeader("Content-Type", types[extname(path)] || "application/octet-stream");
      response.setHeader("Cache-Control", "no-cache");
    },
  });
  const gzip = compression({
    filter: (request, response) => !compressed.has(extname(new URL(request.url, "http://127.0.0.1").pathname)),
  });
  let bytes = 0;
  const server = createServer((request, response) => {
    // A browser sends one request at a time on a connection, so what the
    // connection sent meanwhile is this response.
    const before = request.socket.bytesWritten;
    response.on("finish", () => {
      bytes += request.socket.bytesWritten - before;
    });
    const fail = (error) => {
      if (response.headersSent) return response.destroy(error);
      const status = (error && error.status) || 500;
      response.writeHead(status, { "Content-Type": "text/plain" }).end(status === 404 ? "not found\n" : `${status}\n`);
    };
    gzip(request, response, (error) => (error ? fail(error) : files(request, response, fail)));
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      done({ server, url, transferred: () => bytes });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const directory = process.argv[2] || "build/web";
  const port = Number(process.argv[3] || 8000);
  const { url } = await serve(directory, port);
  console.log(`Serving ${directory} at ${url}  (plot3d: ${url}?program=plot3d, install: ${url}?program=install)`);
}
