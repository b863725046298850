// Runs inside the program's module, where emscripten's file system is in
// scope: mounts drive C: from IndexedDB before the program starts when the
// page asks for it, and hands the page the file system.
Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  Module["FS"] = FS;
  var drive = Module["driveC"];
  if (!drive) return;
  FS.mkdir(drive);
  FS.mount(IDBFS, {}, drive);
  addRunDependency("drive C");
  FS.syncfs(true, function (error) {
    if (error) console.error("drive C: could not be read from IndexedDB:", error);
    removeRunDependency("drive C");
  });
});
