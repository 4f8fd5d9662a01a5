// The qvsim settings of a workspace folder: the qvsim program to start, the
// module and map it loads, and the requirements list that `# verifies:`
// tags are completed from. A relative path is taken from the folder; a
// bare program name is looked up on the PATH, as the system would.
const fs = require('fs');
const os = require('os');
const path = require('path');
const vscode = require('vscode');

function expand(value, folder) {
  let v = (value || '').trim().replace(/\$\{workspaceFolder\}/g, folder || '');
  if (v === '~' || v.startsWith('~/')) v = os.homedir() + v.slice(1);
  return v;
}

function resolvePath(value, folder) {
  const v = expand(value, folder);
  if (!v || path.isAbsolute(v) || !folder) return v;
  return path.join(folder, v);
}

function isFile(p) {
  try {
    return fs.statSync(p).isFile();
  } catch {
    return false;
  }
}

// The program's full path, or undefined when there is none: a path is
// checked as it stands, a bare name in each folder of the PATH.
function findProgram(program, env = process.env) {
  if (program.includes('/') || program.includes('\\')) return isFile(program) ? program : undefined;
  const suffixes = process.platform === 'win32' ? ['', ...(env.PATHEXT || '.EXE;.CMD;.BAT').split(';')] : [''];
  for (const dir of (env.PATH || '').split(path.delimiter).filter(Boolean))
    for (const suffix of suffixes)
      if (isFile(path.join(dir, program + suffix))) return path.join(dir, program + suffix);
  return undefined;
}

// The settings as the language server and the debugger use them.
function readSettings(folderUri) {
  const c = vscode.workspace.getConfiguration('qvsim', folderUri);
  const folder = folderUri ? folderUri.fsPath : undefined;
  const named = expand(c.get('path'), folder) || 'qvsim';
  const bare = !named.includes('/') && !named.includes('\\');
  return {
    folder,
    program: bare ? named : resolvePath(named, folder),
    module: resolvePath(c.get('module'), folder),
    map: resolvePath(c.get('map'), folder),
    requirements: resolvePath(c.get('requirements'), folder),
  };
}

// The module and map to load: the map setting goes with the module
// setting, and neither replaces a module that was named elsewhere.
function moduleAndMap(settings, given = {}) {
  const out = {};
  if (given.module) return out;
  if (settings.module) out.module = settings.module;
  if (settings.map && !given.map) out.map = settings.map;
  return out;
}

function missingProgramMessage(settings) {
  return `qvsim: cannot find the program '${settings.program}'; set qvsim.path to the qvsim you built ` +
    '(as build/release/bin/qvsim)';
}

module.exports = { readSettings, findProgram, moduleAndMap, missingProgramMessage };
