// The .vsix the build packs, read as a zip: it holds the manifest, the
// grammar, the entry point and the language client the extension needs,
// and its manifest names the language, grammar, debugger (with every launch
// argument the adapter reads) and settings.
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const yauzl = require('yauzl');
const { root } = require('./tokenise');

// Every entry of the zip, by name, as text.
function readZip(file) {
  return new Promise((resolve, reject) => {
    yauzl.open(file, { lazyEntries: true }, (err, zip) => {
      if (err) return reject(err);
      const entries = new Map();
      zip.on('entry', (entry) => zip.openReadStream(entry, (e, stream) => {
        if (e) return reject(e);
        const chunks = [];
        stream.on('data', (c) => chunks.push(c));
        stream.on('end', () => { entries.set(entry.fileName, Buffer.concat(chunks).toString('utf8')); zip.readEntry(); });
      }));
      zip.on('end', () => resolve(entries));
      zip.on('error', reject);
      zip.readEntry();
    });
  });
}

let entries, manifest;
before(async () => {
  assert.ok(process.env.VSIX, 'VSIX names the built package');
  entries = await readZip(process.env.VSIX);
  manifest = JSON.parse(entries.get('extension/package.json'));
});

const packed = (p) => entries.has(path.posix.join('extension', p));

describe('the built .vsix', () => {
  it('holds the manifest, the entry point, the grammar and the language configuration', () => {
    for (const p of ['package.json', manifest.main, manifest.contributes.grammars[0].path, manifest.contributes.languages[0].configuration,
      'lib/settings.js', 'lib/language_client.js', 'lib/debugger.js', 'README.md', 'LICENSE.txt'])
      assert.ok(packed(p), `${p} is not in the package`);
    assert.ok(entries.has('extension.vsixmanifest'));
  });

  it('carries the language client at the exact version the manifest depends on, with what it depends on', () => {
    const wanted = manifest.dependencies['vscode-languageclient'];
    assert.match(wanted, /^\d+\.\d+\.\d+$/);
    const client = JSON.parse(entries.get('extension/node_modules/vscode-languageclient/package.json'));
    assert.strictEqual(client.version, wanted);
    // vscode-languageclient/node, which the extension requires, and what it loads.
    assert.ok(packed('node_modules/vscode-languageclient/node.js'));
    assert.ok(packed('node_modules/vscode-languageclient/lib/node/main.js'));
    for (const dep of Object.keys(client.dependencies))
      assert.ok(packed(`node_modules/${dep}/package.json`), `${dep} is not in the package`);
  });

  it('names the qvs language with # comments and the source.qvs grammar', () => {
    const [language] = manifest.contributes.languages;
    assert.strictEqual(language.id, 'qvs');
    assert.deepStrictEqual(language.extensions, ['.qvs']);
    const configuration = JSON.parse(entries.get(path.posix.join('extension', language.configuration)));
    assert.strictEqual(configuration.comments.lineComment, '#');
    assert.deepStrictEqual(manifest.contributes.grammars.map((g) => [g.language, g.scopeName]), [['qvs', 'source.qvs']]);
    const grammar = JSON.parse(entries.get(path.posix.join('extension', manifest.contributes.grammars[0].path)));
    assert.strictEqual(grammar.scopeName, 'source.qvs');
    assert.ok(manifest.activationEvents.includes('onLanguage:qvs'));
  });

  it('names the qvsim debugger with every launch argument qvsim dap reads, and breakpoints in scenarios', () => {
    const [debug] = manifest.contributes.debuggers;
    assert.strictEqual(debug.type, 'qvsim');
    assert.deepStrictEqual(manifest.contributes.breakpoints, [{ language: 'qvs' }]);
    const launch = fs.readFileSync(path.join(root, 'host/frontends/dap/dap_launch.cpp'), 'utf8');
    const read = [...launch.matchAll(/dap::\w+\(args, "(\w+)"/g)].map((m) => m[1]).sort();
    assert.ok(read.includes('program'), read.join(' '));
    const properties = debug.configurationAttributes.launch.properties;
    assert.deepStrictEqual(Object.keys(properties).sort(), read);
    for (const [name, p] of Object.entries(properties)) assert.ok(p.description, `${name} has no description`);
    for (const c of [...debug.initialConfigurations, ...debug.configurationSnippets.map((s) => s.body)]) {
      assert.strictEqual(c.type, 'qvsim');
      assert.strictEqual(c.request, 'launch');
      for (const key of Object.keys(c)) assert.ok(['type', 'request', 'name'].includes(key) || key in properties, key);
    }
    assert.ok(manifest.activationEvents.includes('onDebugResolve:qvsim'));
  });

  it('names the settings of the qvsim, module, map and requirements list paths, none of them taken from a workspace not trusted', () => {
    const settings = Object.keys(manifest.contributes.configuration.properties).sort();
    assert.deepStrictEqual(settings, ['qvsim.map', 'qvsim.module', 'qvsim.path', 'qvsim.requirements']);
    const trust = manifest.capabilities.untrustedWorkspaces;
    assert.strictEqual(trust.supported, 'limited');
    assert.deepStrictEqual([...trust.restrictedConfigurations].sort(), settings);
  });
});
