// The page's server against requests a hostile page can make a visitor's
// browser send: each bad one gets 400, and the server goes on serving.
//   node web/tests/serve_test.mjs
import assert from "node:assert/strict";
import { request } from "node:http";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { serve } from "../serve.mjs";

// The raw path goes out as it is: fetch() would mend a broken escape.
function get(url, path) {
  return new Promise((done, fail) => {
    const { hostname, port } = new URL(url);
    request({ hostname, port, path, agent: false }, (response) => {
      response.resume();
      response.on("end", () => done(response.statusCode));
    }).on("error", fail).end();
  });
}

const directory = mkdtempSync(join(process.env.TMPDIR || tmpdir(), "serve-test-"));
writeFileSync(join(directory, "index.html"), "<p>page</p>\n");
const { server, url } = await serve(directory);
try {
  for (const bad of ["/%", "/%zz", "/a%E0%A4%A", "/%C0%AF"]) {
    assert.equal(await get(url, bad), 400, bad);
    assert.equal(await get(url, "/"), 200, `still serving after ${bad}`);
  }
  assert.equal(await get(url, "/missing.js"), 404);
  console.log("ok: malformed requests get 400 and the server goes on");
} finally {
  server.close();
  rmSync(directory, { recursive: true, force: true });
}
