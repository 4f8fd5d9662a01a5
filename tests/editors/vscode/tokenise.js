// The extension's grammar loaded as VS Code loads it (vscode-textmate over
// the Oniguruma build of vscode-oniguruma), and lines tokenised with it.
const fs = require('fs');
const path = require('path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const root = process.env.SOURCE_DIR || path.resolve(__dirname, '../../..');
const grammarPath = path.join(root, 'editors/vscode/syntaxes/qvs.tmLanguage.json');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === 'source.qvs'
        ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
        : null,
  });
  return registry.loadGrammar('source.qvs');
}

// The tokens of each line of text, as {line, text, start, end, scopes}.
function tokeniseText(grammar, text) {
  let stack = textmate.INITIAL;
  const out = [];
  text.split(/\r?\n/).forEach((line, number) => {
    const r = grammar.tokenizeLine(line, stack, 10000);
    if (r.stoppedEarly) throw new Error(`line ${number + 1}: tokenising stopped early`);
    for (const t of r.tokens)
      out.push({ line: number, text: line.slice(t.startIndex, t.endIndex), start: t.startIndex,
                 end: Math.min(t.endIndex, line.length), scopes: t.scopes });
    stack = r.ruleStack;
  });
  return out;
}

module.exports = { root, loadGrammar, tokeniseText };
