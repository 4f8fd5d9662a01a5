// The extension's activation against a stand-in for the editor's API (the
// vscode module, and the language client it would start): the server and
// the debug adapter it would run, and the launch configurations it
// completes from the settings. Nothing here runs VS Code.
const assert = require('assert');
const fs = require('fs');
const Module = require('module');
const os = require('os');
const path = require('path');
const { root } = require('./tokenise');

const manifest = JSON.parse(fs.readFileSync(path.join(root, 'editors/vscode/package.json'), 'utf8'));
const defaults = Object.fromEntries(Object.entries(manifest.contributes.configuration.properties)
  .map(([key, p]) => [key.replace(/^qvsim\./, ''), p.default]));

// What the stand-in was asked to do, and what it answers with.
const seen = { clients: [], errors: [], infos: [], factories: {}, providers: {}, onConfiguration: null };
const editor = { settings: {}, folder: null, language: 'qvs' };

const vscode = {
  workspace: {
    get workspaceFolders() { return editor.folder ? [{ uri: { fsPath: editor.folder } }] : undefined; },
    getConfiguration: (section) => {
      assert.strictEqual(section, 'qvsim');
      return { get: (key) => (key in editor.settings ? editor.settings[key] : defaults[key]) };
    },
    createFileSystemWatcher: (glob) => ({ glob }),
    onDidChangeConfiguration: (listener) => { seen.onConfiguration = listener; return { dispose() {} }; },
  },
  window: {
    showErrorMessage: (m) => seen.errors.push(m),
    showInformationMessage: (m) => seen.infos.push(m),
    get activeTextEditor() { return editor.language ? { document: { languageId: editor.language } } : undefined; },
  },
  debug: {
    registerDebugAdapterDescriptorFactory: (type, f) => { seen.factories[type] = f; return { dispose() {} }; },
    registerDebugConfigurationProvider: (type, p) => { seen.providers[type] = p; return { dispose() {} }; },
  },
  DebugAdapterExecutable: class {
    constructor(command, args, options) { Object.assign(this, { command, args, options }); }
  },
};

const languageClient = {
  LanguageClient: class {
    constructor(id, name, server, client) {
      Object.assign(this, { id, name, server, client, state: 'new' });
      seen.clients.push(this);
    }
    async start() { this.state = 'running'; }
    async stop() { this.state = 'stopped'; }
  },
};

const load = Module._load;
let extension, workspace, savedPath;

// A workspace folder with a qvsim of its own, as a build leaves it.
before(() => {
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return languageClient;
    return load.call(this, request, ...rest);
  };
  workspace = fs.mkdtempSync(path.join(os.tmpdir(), 'qvsim vscode '));
  fs.mkdirSync(path.join(workspace, 'build/release/bin'), { recursive: true });
  fs.writeFileSync(path.join(workspace, 'build/release/bin/qvsim'), '');
  savedPath = process.env.PATH;
  extension = require(path.join(root, 'editors/vscode', manifest.main));
});

after(() => {
  Module._load = load;
  process.env.PATH = savedPath;
  fs.rmSync(workspace, { recursive: true, force: true });
});

function reset(settings, folder = workspace) {
  Object.assign(seen, { clients: [], errors: [], infos: [], factories: {}, providers: {}, onConfiguration: null });
  editor.settings = settings;
  editor.folder = folder;
  editor.language = 'qvs';
}

const context = () => ({ subscriptions: [] });
const flush = () => new Promise((resolve) => setImmediate(resolve));
const built = (p) => path.join(workspace, p);

describe('the extension activated', () => {
  it('starts qvsim lsp, with no argument added, in the workspace folder, with the module, map and requirements list of the settings', async () => {
    reset({ path: 'build/release/bin/qvsim', module: 'build/release/bin/qv32code.so', map: '${workspaceFolder}/m.vars',
      requirements: 'req/list.csv' });
    await extension.activate(context());
    assert.strictEqual(seen.clients.length, 1);
    const c = seen.clients[0];
    assert.strictEqual(c.state, 'running');
    assert.deepStrictEqual(c.server, { command: built('build/release/bin/qvsim'), args: ['lsp'], options: { cwd: workspace } });
    assert.deepStrictEqual(c.client.documentSelector, [{ scheme: 'file', language: 'qvs' }]);
    assert.deepStrictEqual(c.client.initializationOptions,
      { module: built('build/release/bin/qv32code.so'), map: built('m.vars'), requirements: built('req/list.csv') });
    assert.deepStrictEqual(seen.errors, []);
  });

  it('runs qvsim dap as the adapter of the qvsim debug type', async () => {
    reset({ path: 'build/release/bin/qvsim' });
    await extension.activate(context());
    const d = seen.factories.qvsim.createDebugAdapterDescriptor({ workspaceFolder: { uri: { fsPath: workspace } } });
    assert.ok(d instanceof vscode.DebugAdapterExecutable);
    assert.deepStrictEqual({ ...d }, { command: built('build/release/bin/qvsim'), args: ['dap'], options: { cwd: workspace } });
    assert.deepStrictEqual(seen.clients[0].client.initializationOptions, {});
  });

  it('finds a bare qvsim on the PATH, and says which setting to change when it is not there', async () => {
    reset({});
    process.env.PATH = path.join(workspace, 'build/release/bin');
    await extension.activate(context());
    assert.strictEqual(seen.clients[0].server.command, 'qvsim');

    reset({});
    process.env.PATH = path.join(workspace, 'nowhere');
    await extension.activate(context());
    assert.deepStrictEqual(seen.clients, []);
    assert.strictEqual(seen.errors.length, 1);
    assert.match(seen.errors[0], /cannot find the program 'qvsim'; set qvsim\.path/);
    assert.throws(() => seen.factories.qvsim.createDebugAdapterDescriptor({ workspaceFolder: undefined }), /set qvsim\.path/);
    process.env.PATH = savedPath;
  });

  it('starts the server again when a qvsim setting changes, and only then', async () => {
    reset({ path: 'build/release/bin/qvsim' });
    await extension.activate(context());
    const first = seen.clients[0];
    seen.onConfiguration({ affectsConfiguration: (s) => s === 'editor' });
    await flush();
    assert.strictEqual(seen.clients.length, 1);
    editor.settings.module = 'other.so';
    seen.onConfiguration({ affectsConfiguration: (s) => s === 'qvsim' });
    await flush();
    assert.strictEqual(first.state, 'stopped');
    assert.strictEqual(seen.clients.length, 2);
    assert.strictEqual(seen.clients[1].state, 'running');
    assert.deepStrictEqual(seen.clients[1].client.initializationOptions, { module: built('other.so') });
  });
});

describe('launch configurations completed by the extension', () => {
  const folder = () => ({ uri: { fsPath: workspace } });
  const settings = { path: 'build/release/bin/qvsim', module: 'mod.so', map: 'mod.vars' };
  const open = { type: 'qvsim', request: 'launch', name: 'Debug the open scenario', program: '${file}', stopOnEntry: true };
  const cases = [
    ['F5 without a launch.json debugs the open scenario', {}, 'qvs',
      () => ({ ...open, module: built('mod.so'), map: built('mod.vars') })],
    ['F5 without a launch.json and no scenario open asks for one', {}, 'plaintext', () => undefined],
    ['a configuration naming its module keeps it, and gets no map of the settings', { ...open, module: '/m.so' }, 'qvs',
      () => ({ ...open, module: '/m.so' })],
    ['a configuration naming only its map gets the module of the settings', { ...open, map: '/m.vars' }, 'qvs',
      () => ({ ...open, module: built('mod.so'), map: '/m.vars' })],
    ['a free run keeps its inputs and cycles', { type: 'qvsim', request: 'launch', name: 'Free', hostInputs: { RAW_06: 2234 }, cycles: 5 },
      'qvs', () => ({ type: 'qvsim', request: 'launch', name: 'Free', hostInputs: { RAW_06: 2234 }, cycles: 5,
        module: built('mod.so'), map: built('mod.vars') })],
  ];
  for (const [what, given, language, expected] of cases)
    it(what, async () => {
      reset(settings);
      await extension.activate(context());
      editor.language = language;
      const resolved = seen.providers.qvsim.resolveDebugConfiguration(folder(), { ...given });
      assert.deepStrictEqual(resolved, expected());
      assert.strictEqual(seen.infos.length, expected() ? 0 : 1);
    });
});
