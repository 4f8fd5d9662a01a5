// The extension's grammar as VS Code applies it: a table of lines with the
// scope each word gets, and every word of the shipped scenarios scoped as
// the scenario reader reads it.
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { root, loadGrammar, tokeniseText } = require('./tokenise');

const K = 'keyword.control.command.qvs', KW = 'keyword.other.qvs', UNIT = 'keyword.other.unit.qvs';
const N = 'variable.other.qvs', P = 'variable.parameter.qvs', SET = 'keyword.operator.assignment.qvs';
const OP = 'keyword.operator.comparison.qvs', AND = 'keyword.operator.logical.qvs';
const INT = 'constant.numeric.integer.decimal.qvs', HEX = 'constant.numeric.integer.hexadecimal.qvs';
const BIN = 'constant.numeric.integer.binary.qvs', REAL = 'constant.numeric.float.qvs';
const BOOL = 'constant.language.boolean.qvs', TIME = 'constant.numeric.time.qvs';
const DUR = 'constant.numeric.duration.qvs', FILE = 'string.unquoted.path.qvs', TEXT = 'string.unquoted.echo.qvs';
const LABEL = 'entity.name.label.qvs', HASH = 'punctuation.definition.comment.qvs', REM = 'comment.line.number-sign.qvs';
const NONE = 'source.qvs';
const VERIFIES = 'keyword.other.verifies.qvs', REQ = 'constant.other.requirement.qvs', COMMA = 'punctuation.separator.comma.qvs';

let grammar;
before(async () => {
  grammar = await loadGrammar();
});

// Each token of a line that is not blank: its text, trimmed, and its innermost scope.
function scoped(line) {
  return tokeniseText(grammar, line)
    .filter((t) => t.text.trim())
    .map((t) => [t.text.trim(), t.scopes[t.scopes.length - 1]]);
}

describe('the qvs grammar on a table of lines', () => {
  const table = [
    ['set RAW_06 = 2234              # 50.0 %', [['set', K], ['RAW_06', N], ['=', SET], ['2234', INT], ['#', HASH], ['50.0 %', REM]]],
    ['force OO2_1.TON_FAULT.Q = TRUE', [['force', K], ['OO2_1.TON_FAULT.Q', N], ['=', SET], ['TRUE', BOOL]]],
    ['set ERR_04 = false', [['set', K], ['ERR_04', N], ['=', SET], ['false', BOOL]]],
    ['set RAW_06 = 16#FF#00', [['set', K], ['RAW_06', N], ['=', SET], ['16#FF#00', NONE]]],
    ['expect OO2_1.STATUS == 16#08 and OO2_1.VALID != FALSE or AI_01.STATUS <> 0x0A',
      [['expect', K], ['OO2_1.STATUS', N], ['==', OP], ['16#08', HEX], ['and', AND], ['OO2_1.VALID', N], ['!=', OP],
        ['FALSE', BOOL], ['or', AND], ['AI_01.STATUS', N], ['<>', OP], ['0x0A', HEX]]],
    ['expect AI_01.VALUE bits 2#0100_0010 and AI_01.VALUE >= -2.51846886',
      [['expect', K], ['AI_01.VALUE', N], ['bits', OP], ['2#0100_0010', BIN], ['and', AND], ['AI_01.VALUE', N], ['>=', OP],
        ['-2.51846886', REAL]]],
    ['expect OO2_1.VALUE==1111.0 tolerance 1e-5', [['expect', K], ['OO2_1.VALUE', N], ['==', OP], ['1111.0', REAL],
      ['tolerance', KW], ['1e-5', REAL]]],
    ['expect AI_01.VALUE == -nan or AI_01.VALUE = inf', [['expect', K], ['AI_01.VALUE', N], ['==', OP], ['-nan', REAL],
      ['or', AND], ['AI_01.VALUE', N], ['=', OP], ['inf', REAL]]],
    ['expect T1.ET < T#1m30s and T1.ET > 119318ticks and T1.ET <= 8s tolerance 100ms',
      [['expect', K], ['T1.ET', N], ['<', OP], ['T#1m30s', TIME], ['and', AND], ['T1.ET', N], ['>', OP], ['119318ticks', TIME],
        ['and', AND], ['T1.ET', N], ['<=', OP], ['8s', DUR], ['tolerance', KW], ['100ms', DUR]]],
    ['expect AI_01.VALUE == AI_04.VALUE', [['expect', K], ['AI_01.VALUE', N], ['==', OP], ['AI_04.VALUE', N]]],
    ['expect errors 140 == 1', [['expect', K], ['errors', KW], ['140', INT], ['==', OP], ['1', INT]]],
    ['wait OO2_1.STATUS == 16#08 between 7.9s and 8.1s   # pins it',
      [['wait', K], ['OO2_1.STATUS', N], ['==', OP], ['16#08', HEX], ['between', KW], ['7.9s', DUR], ['and', KW],
        ['8.1s', DUR], ['#', HASH], ['pins it', REM]]],
    ['wait OO2_1.VALID == TRUE within TIME#500ms', [['wait', K], ['OO2_1.VALID', N], ['==', OP], ['TRUE', BOOL],
      ['within', KW], ['TIME#500ms', TIME]]],
    ['hold OO2_1.VALID == TRUE and OO2_1.VALUE == 50.0 for 2s', [['hold', K], ['OO2_1.VALID', N], ['==', OP], ['TRUE', BOOL],
      ['and', AND], ['OO2_1.VALUE', N], ['==', OP], ['50.0', REAL], ['for', KW], ['2s', DUR]]],
    ['run 3 cycles', [['run', K], ['3', INT], ['cycles', UNIT]]],
    ['run 1 cycle', [['run', K], ['1', INT], ['cycle', UNIT]]],
    ['run 1m30s', [['run', K], ['1m30s', DUR]]],
    ['run 1d2h3min4.5s6ms7us8ns', [['run', K], ['1d2h3min4.5s6ms7us8ns', DUR]]],
    ['run 1mins', [['run', K], ['1mins', NONE]]],
    ['ramp RAW_02 from 2234 to 2334 over 10s', [['ramp', K], ['RAW_02', N], ['from', KW], ['2234', INT], ['to', KW],
      ['2334', INT], ['over', KW], ['10s', DUR]]],
    ['include parts/calibration_point.qvs RAW=745 PERCENT=-2.51846886 STATUS=16#00',
      [['include', K], ['parts/calibration_point.qvs', FILE], ['RAW', P], ['=', SET], ['745', INT], ['PERCENT', P], ['=', SET],
        ['-2.51846886', REAL], ['STATUS', P], ['=', SET], ['16#00', HEX]]],
    ['set RAW_06 = $RAW', [['set', K], ['RAW_06', N], ['=', SET], ['$RAW', P]]],
    ['expect AI_01.VALUE == ${PERCENT} tolerance 0.0001', [['expect', K], ['AI_01.VALUE', N], ['==', OP], ['${PERCENT}', P],
      ['tolerance', KW], ['0.0001', REAL]]],
    ['expect AI_0${N}.VALUE == $PERCENT and $BLOCK.VALID == TRUE',
      [['expect', K], ['AI_0', N], ['${N}', P], ['.VALUE', N], ['==', OP], ['$PERCENT', P], ['and', AND], ['$BLOCK', P],
        ['.VALID', N], ['==', OP], ['TRUE', BOOL]]],
    ['repeat 3', [['repeat', K], ['3', INT]]],
    ['  end  # of the repeat', [['end', K], ['#', HASH], ['of the repeat', REM]]],
    ['init reason 1', [['init', K], ['reason', KW], ['1', INT]]],
    ['init warm', [['init', K], ['warm', KW]]],
    ['clock start 2147483000 ticks', [['clock', K], ['start', KW], ['2147483000', INT], ['ticks', UNIT]]],
    ['period 50ms', [['period', K], ['50ms', DUR]]],
    ['snapshot before_fault', [['snapshot', K], ['before_fault', LABEL]]],
    ['restore before_fault', [['restore', K], ['before_fault', LABEL]]],
    ['release all', [['release', K], ['all', KW]]],
    ['release OO2_1.TON_FAULT.Q', [['release', K], ['OO2_1.TON_FAULT.Q', N]]],
    ['play inputs.csv', [['play', K], ['inputs.csv', FILE]]],
    ['echo the pair # is invalid', [['echo', K], ['the', TEXT], ['pair', TEXT], ['#', HASH], ['is invalid', REM]]],
    ['echo a#b = 5', [['echo', K], ['a#b', TEXT], ['=', TEXT], ['5', TEXT]]],
    ['  # set RAW_06 = 1', [['#', HASH], ['set RAW_06 = 1', REM]]],
    ['runs 8s', [['runs 8s', NONE]]],
    ['expect OO2_1.VALID == TRUE  # verifies: SR-12, SR-14', [['expect', K], ['OO2_1.VALID', N], ['==', OP], ['TRUE', BOOL],
      ['#', HASH], ['verifies:', VERIFIES], ['SR-12', REQ], [',', COMMA], ['SR-14', REQ]]],
    ['# verifies: SR-AI-01 SR_2.a', [['#', HASH], ['verifies:', VERIFIES], ['SR-AI-01', REQ], ['SR_2.a', REQ]]],
    ['hold OO2_1.VALID == TRUE for 2s #verifies:SR-1', [['hold', K], ['OO2_1.VALID', N], ['==', OP], ['TRUE', BOOL], ['for', KW],
      ['2s', DUR], ['#', HASH], ['verifies:', VERIFIES], ['SR-1', REQ]]],
    ['# verifies: 12th', [['#', HASH], ['verifies:', VERIFIES], ['12th', REM]]],
    ['# verify this later', [['#', HASH], ['verify this later', REM]]],
    ['run 1s # see verifies: SR-1', [['run', K], ['1s', DUR], ['#', HASH], ['see verifies: SR-1', REM]]],
  ];
  for (const [line, expected] of table)
    it(line, () => assert.deepStrictEqual(scoped(line), expected));
});

// The words of a line as the scenario reader splits them: runs of
// non-space, up to a word that starts with #, which begins a comment.
function words(line) {
  const out = [];
  for (const m of line.matchAll(/\S+/g)) {
    if (m[0].startsWith('#')) return { out, comment: m.index };
    out.push({ text: m[0], start: m.index, end: m.index + m[0].length });
  }
  return { out, comment: -1 };
}

function scenarioFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? scenarioFiles(path.join(dir, e.name)) : e.name.endsWith('.qvs') ? [path.join(dir, e.name)] : []);
}

describe('the qvs grammar on the shipped scenarios', () => {
  const files = scenarioFiles(path.join(root, 'scenarios'));

  it('finds the scenarios', () => assert.ok(files.length >= 8, files.join(', ')));

  for (const file of files)
    it(`scopes every word of ${path.relative(root, file)}`, () => {
      const text = fs.readFileSync(file, 'utf8');
      const tokens = tokeniseText(grammar, text);
      let checked = 0;
      text.split(/\r?\n/).forEach((line, number) => {
        const where = `${path.basename(file)}:${number + 1}`;
        const onLine = tokens.filter((t) => t.line === number);
        const { out, comment } = words(line);
        out.forEach((w, k) => {
          const covering = onLine.filter((t) => t.start < w.end && t.end > w.start);
          for (const t of covering) {
            assert.ok(t.scopes.length > 1, `${where}: '${t.text}' of '${w.text}' has no scope`);
            assert.ok(!t.scopes.includes(REM), `${where}: '${w.text}' is taken for a comment`);
          }
          if (k === 0) assert.deepStrictEqual(covering.map((t) => [t.text, t.scopes.at(-1)]), [[w.text, K]], where);
          ++checked;
        });
        if (comment >= 0)
          for (const t of onLine.filter((t) => t.end > comment))
            assert.ok(t.scopes.includes(REM), `${where}: '${t.text}' is not in the comment`);
      });
      assert.ok(checked > 0, `${file} has no words`);
    });
});

describe('the qvs grammar on the commands the reader knows', () => {
  const source = (f) => fs.readFileSync(path.join(root, 'host/language', f), 'utf8');
  const commands = [
    ...[...source('scenario_commands.cpp').matchAll(/\{"(\w+)", Command::/g)].map((m) => m[1]),
    ...[...source('scenario_expansion.cpp').matchAll(/w\[0\] == "(\w+)"/g)].map((m) => m[1]),
  ];

  it('reads the command table of the reader', () => assert.ok(commands.includes('set') && commands.includes('include'), commands.join(' ')));

  for (const word of commands)
    it(`scopes '${word}' as a command`, () => {
      assert.deepStrictEqual(scoped(word), [[word, K]]);
      assert.deepStrictEqual(scoped(`${word}x`), [[`${word}x`, NONE]]);
    });
});
