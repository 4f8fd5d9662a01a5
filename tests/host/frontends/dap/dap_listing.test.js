// The program's listings as the debug adapter's sources, driven by the
// protocol's own test client: element frames stand on their listing lines,
// stepping moves line by line, a breakpoint on a listing line stops at its
// element, and the listings' order is that of qvsim run --breakpoints 1.
//
//   QVSIM=path/to/qvsim SCENARIOS=scenarios WORK=folder mocha dap_listing.test.js
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { DebugClient } = require("@vscode/debugadapter-testsupport");

const QVSIM = process.env.QVSIM;
const WORK = path.join(process.env.WORK, "listing");
const PAIR = path.resolve(process.env.SCENARIOS, "pair_discrepancy.qvs");
fs.mkdirSync(WORK, { recursive: true });

let dc;
beforeEach(async () => {
  dc = new DebugClient(QVSIM, "dap", "qvsim");
  dc.defaultTimeout = 20000;
  await dc.start();
});
afterEach(async () => dc.stop());

// The listings as the adapter serves them: by name, with their reference and lines.
async function listings() {
  const loaded = await dc.send("loadedSources", {});
  const out = {};
  for (const source of loaded.body.sources) {
    const text = (await dc.send("source", { source, sourceReference: source.sourceReference })).body;
    assert.equal(text.mimeType, "text/plain");
    out[source.name] = { source, lines: text.content.split("\n") };
  }
  return out;
}
// A listing's element lines (1-based line number, code's name, result field).
function elements(listing) {
  const out = [];
  listing.lines.forEach((line, i) => {
    const m = /^ +(\d+) {2}(.+?) {2,}(\S+)/.exec(line);
    if (m) out.push({ line: i + 1, number: Number(m[1]), code: m[2].trim(), result: m[3] });
  });
  return out;
}
const lineOf = (listing, result) => elements(listing).find((e) => e.result === result).line;

// Launch with breakpoints set during configuration; resolves at the first stop.
async function launchAndStop(args, configure) {
  let result;
  const configured = dc.waitForEvent("initialized").then(async () => {
    result = await configure();
    await dc.configurationDoneRequest();
  });
  const stop = dc.waitForEvent("stopped");
  await dc.launch(args);
  await configured;
  return { result, event: (await stop).body, frames: await frames() };
}
const frames = async () => (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
async function go(kind) {
  const stop = dc.waitForEvent("stopped");
  await dc[kind + "Request"]({ threadId: 1 });
  return { event: (await stop).body, frames: await frames() };
}
const ended = () => dc.waitForEvent("terminated");

// qvsim run --breakpoints 1: the cycle's reports, each with its depth.
function reports() {
  const view = spawnSync(QVSIM, ["run", "--breakpoints", "1", PAIR], { encoding: "utf8" }).stdout.split("\n");
  const out = [];
  for (const line of view.slice(view.indexOf("-- cycle 1, t = 0.100 s --") + 1)) {
    if (out.length > 0 && !line.startsWith(" ")) break;
    if (line.trim().startsWith("!")) continue;
    out.push({ depth: line.search(/\S/) / 2, name: line.trim().replace(/\s+/g, " ").replace(/ (Q )?= .*$/, "") });
  }
  return out;
}

describe("the program's listings as sources", () => {
  it("are the files qvsim listing writes, in the order of the breakpoint reports", async () => {
    let served;
    await launchAndStop({ program: PAIR, stopOnEntry: true }, async () => (served = await listings()));
    const names = Object.keys(served);
    assert.deepEqual(names, ["QV_PI_Analog-RED.lst", "Z_FS06_AI_R.lst", "Z_FS01_1oo2_R.lst", "Z_FS06_AIRED_R.lst", "Z_FS02_MEDIAN_R.lst"]);
    const written = spawnSync(QVSIM, ["listing", "-o", WORK], { encoding: "utf8" });
    assert.equal(written.status, 0, written.stderr);
    for (const name of names) assert.equal(fs.readFileSync(path.join(WORK, name), "utf8"), served[name].lines.join("\n"), name);
    const r = reports();
    // The program body: its elements and block calls, as the reports at depth 1.
    const body = r.filter((e) => e.depth === 1).map((e) => e.name);
    assert.deepEqual(elements(served["QV_PI_Analog-RED.lst"]).map((e) => `${e.code} ${e.result}`), body);
    // A block type: the reports inside its first instance's call.
    for (const name of names.slice(1)) {
      const type = name.replace(/\.lst$/, "");
      const call = r.findIndex((e) => e.depth === 1 && e.name.startsWith(type + " "));
      const instance = r[call].name.split(" ")[1];
      const inside = [];
      for (let j = call + 1; j < r.length && r[j].depth === 2; ++j) inside.push(r[j].name);
      const listed = elements(served[name]);
      assert.deepEqual(listed.map((e) => `${e.code} ${instance}.${e.result}`), inside, type);
      assert.deepEqual(listed.map((e) => e.number), listed.map((_, k) => k + 1), `${type} numbers its elements in order`);
    }
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("stepping into a block moves line by line through its listing, with the program at the call's line", async () => {
    let served, set;
    const s = await launchAndStop({ program: PAIR }, async () => {
      served = await listings();
      const body = served["QV_PI_Analog-RED.lst"];
      set = await dc.setBreakpointsRequest({ source: body.source, breakpoints: [{ line: lineOf(body, "OO2_1") }] });
    });
    const body = served["QV_PI_Analog-RED.lst"], block = served["Z_FS01_1oo2_R.lst"];
    const callLine = lineOf(body, "OO2_1");
    assert.equal(set.body.breakpoints[0].verified, true);
    assert.equal(s.event.reason, "breakpoint");
    assert.deepEqual(s.event.hitBreakpointIds, [set.body.breakpoints[0].id]);
    assert.equal(s.frames[0].name, "Z_FS01_1oo2_R OO2_1");
    assert.equal(s.frames[0].source.sourceReference, body.source.sourceReference);
    assert.equal(s.frames[0].line, callLine);
    await dc.setBreakpointsRequest({ source: body.source, breakpoints: [] });
    // The block's own entry: its listing's heading.
    let at = await go("stepIn");
    assert.equal(at.frames[0].source.sourceReference, block.source.sourceReference);
    assert.equal(at.frames[0].line, 1);
    assert.equal(at.frames[1].name, "QV_PI_Analog-RED +0x000");
    assert.equal(at.frames[1].line, callLine);
    for (const e of elements(block)) {
      at = await go("stepIn");
      const [top, blockFrame, program] = at.frames;
      const where = JSON.stringify(at.frames.slice(0, 3));
      assert.equal(top.name, `${e.code} OO2_1.${e.result}`, where);
      assert.equal(top.source.sourceReference, block.source.sourceReference, where);
      assert.equal(top.line, e.line, where);
      assert.equal(blockFrame.name, "Z_FS01_1oo2_R OO2_1", where);
      assert.equal(blockFrame.line, e.line, where);
      assert.equal(program.source.sourceReference, body.source.sourceReference, where);
      assert.equal(program.line, callLine, where);
    }
    // Out of the block: the program's next line.
    at = await go("stepIn");
    assert.equal(at.frames[0].source.sourceReference, body.source.sourceReference);
    assert.equal(at.frames[0].line, callLine + 1);
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("a breakpoint on a block type's line stops at that element in every instance; other lines are refused", async () => {
    let ai, set;
    const s = await launchAndStop({ program: PAIR }, async () => {
      ai = (await listings())["Z_FS06_AI_R.lst"];
      const last = elements(ai).at(-1).line;
      set = await dc.setBreakpointsRequest({ source: { sourceReference: ai.source.sourceReference },
        breakpoints: [{ line: 1 }, { line: lineOf(ai, "QUOTIENT") }, { line: last + 1 }, { line: lineOf(ai, "SCALED"), condition: "AI_02.RAW > 30000" }] });
    });
    const [heading, quotient, past, conditional] = set.body.breakpoints;
    assert.deepEqual([heading.verified, quotient.verified, past.verified, conditional.verified], [false, true, false, true]);
    for (const b of [heading, past]) assert.match(b.message, /^not an element of Z_FS06_AI_R \(its elements are on lines 3 to 30\)$/);
    assert.equal(quotient.line, lineOf(ai, "QUOTIENT"));
    assert.equal(s.event.reason, "breakpoint");
    assert.deepEqual(s.event.hitBreakpointIds, [quotient.id]);
    assert.equal(s.frames[0].name, "DIV REAL AI_01.QUOTIENT");
    assert.equal(s.frames[0].line, quotient.line);
    const next = await go("continue");
    assert.equal(next.frames[0].name, "DIV REAL AI_02.QUOTIENT", "the next instance, not the false condition");
    await dc.setBreakpointsRequest({ source: ai.source, breakpoints: [] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("refuses a source it does not have, and a listing it is sent by name is the same listing", async () => {
    await launchAndStop({ program: PAIR, stopOnEntry: true }, async () => {
      await assert.rejects(dc.send("source", { sourceReference: 99 }), /no listing has sourceReference 99 \(they are 1 to 5\)/);
      await assert.rejects(dc.send("source", { sourceReference: 0 }), /no listing has sourceReference 0/);
      const byName = await dc.setBreakpointsRequest({ source: { name: "Z_FS02_MEDIAN_R.lst" }, breakpoints: [{ line: 3 }] });
      assert.equal(byName.body.breakpoints[0].verified, true);
      assert.equal(byName.body.breakpoints[0].source.sourceReference, 5);
      await dc.setBreakpointsRequest({ source: { name: "Z_FS02_MEDIAN_R.lst" }, breakpoints: [] });
    });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});
