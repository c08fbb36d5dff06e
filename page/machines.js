// The names the page gives the machines whose logs it reads, from the paths
// they were read from.
(function (root) {
  "use strict";
  const LOG_NAME = root.StartLog.facts.log_name.toLowerCase();
  // Every machine's install folder is called this.
  const INSTALL_FOLDER = "startlog";
  const UNC_HOST = /^[\\/]{2}(?:[?.][\\/]UNC[\\/])?([^\\/?.][^\\/]*)[\\/]/i;

  const isLog = (name) => name.toLowerCase() === LOG_NAME;

  // A log is named by the folder that holds it, or if it has another name
  // than the log's (a copy from one machine of many), by that name. A log
  // read from a machine's install folder over the network
  // (\\PC01\C$\Program Files (x86)\startlog\) is named by its host instead,
  // in the \\?\UNC\ form as well.
  function machineName(path) {
    const parts = path.split(/[\\/]/).filter(Boolean), name = parts.pop() || path;
    if (!isLog(name) || !parts.length) return name;
    const folder = parts.pop(), host = UNC_HOST.exec(path);
    return host && folder.toLowerCase() === INSTALL_FOLDER ? host[1] : folder;
  }

  // Each path's machine name, a name taken already followed by " (2)", " (3)"…
  function machineNames(paths) {
    const taken = new Set();
    return paths.map((path) => {
      const base = machineName(path);
      let name = base;
      for (let n = 2; taken.has(name); n++) name = `${base} (${n})`;
      taken.add(name);
      return name;
    });
  }

  Object.assign(root.StartLog, { isLog, machineName, machineNames });
})(globalThis);
