// A static server for the built page, on 127.0.0.1 only.
//   node web/serve.mjs DIR [PORT]     (make serve-web; PORT 8000, 0 for any)
// The browser tests start one of their own through serve().
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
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

// Resolves with {server, url, transferred()}: the bytes served so far.
export function serve(directory, port = 0) {
  const root = resolve(directory);
  let bytes = 0;
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      // "/%", a broken escape or URL: the request is bad, the server goes on.
      response.writeHead(400, { "Content-Type": "text/plain" }).end("bad request\n");
      return;
    }
    const file = normalize(join(root, path.endsWith("/") ? `${path}index.html` : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      bytes += body.length;
      response.writeHead(200, {
        "Content-Type": types[extname(file)] || "application/octet-stream",
        "Content-Length": body.length,
        "Cache-Control": "no-cache",
      });
      response.end(body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    }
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
