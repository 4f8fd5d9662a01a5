// qvsim dap driven by the Debug Adapter Protocol's own test client
// (@vscode/debugadapter-testsupport), under mocha: launch, breakpoints of
// each kind, every step, variables, setVariable, evaluate and continue, with
// values checked against plain scenario runs; bad input from the client.
//
//   QVSIM=path/to/qvsim SCENARIOS=scenarios WORK=folder mocha dap.test.js
const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { DebugClient } = require("@vscode/debugadapter-testsupport");

const QVSIM = process.env.QVSIM;
const WORK = process.env.WORK;
const PAIR = path.resolve(process.env.SCENARIOS, "pair_discrepancy.qvs");
fs.mkdirSync(WORK, { recursive: true });

let dc;
beforeEach(async () => {
  dc = new DebugClient(QVSIM, "dap", "qvsim");
  dc.defaultTimeout = 20000;
  await dc.start();
});
afterEach(async () => dc.stop());

// An event can come in the same read as the response before it: the wait
// for it is always set up before the request that causes it.
let nextStop = null;
function expectStop() {
  nextStop = dc.waitForEvent("stopped");
  nextStop.catch(() => {});  // a run may end without stopping; whoever waits sees it
}
// Launch with the given breakpoints set during configuration; resolves when configured.
async function launch(args, configure = async () => {}) {
  const configured = dc.waitForEvent("initialized").then(async () => {
    await configure();
    expectStop();
    await dc.configurationDoneRequest();
  });
  await dc.launch(args);
  await configured;
}
async function cont() {
  expectStop();
  await dc.continueRequest({ threadId: 1 });
}
async function stopped() {
  const e = await (nextStop || dc.waitForEvent("stopped"));
  nextStop = null;
  const st = await dc.stackTraceRequest({ threadId: 1 });
  return { event: e.body, frames: st.body.stackFrames, top: st.body.stackFrames[0] };
}
async function step(kind) {
  const next = dc.waitForEvent("stopped");
  await dc[kind + "Request"]({ threadId: 1 });
  await next;
  const st = await dc.stackTraceRequest({ threadId: 1 });
  return st.body.stackFrames;
}
const evaluate = async (expression) => (await dc.evaluateRequest({ expression, frameId: 1 })).body.result;
const ended = () => dc.waitForEvent("terminated");

// The values a plain run has after a number of cycles, from its trace.
function traced(scenario, signals, cycle) {
  const csv = path.join(WORK, "plain.csv");
  spawnSync(QVSIM, ["run", "--signals", signals.join(","), "--trace", csv, scenario]);
  const rows = fs.readFileSync(csv, "utf8").trim().split("\n").filter((l) => !l.startsWith("#"));
  const row = rows[cycle].split(",");  // rows[0] is the header
  return Object.fromEntries(signals.map((s, k) => [s, row[k + 2]]));
}

describe("launch and source breakpoints", () => {
  it("stops before a scenario line, with the values a plain run has there", async () => {
    await dc.hitBreakpoint({ program: PAIR }, { path: PAIR, line: 10 });
    const plain = traced(PAIR, ["OO2_1.VALUE", "MED_1.VALUE", "AI_02.VALUE"], 81);
    assert.equal(await evaluate("OO2_1.VALUE"), "1111");
    for (const [name, value] of Object.entries(plain)) assert.equal(await evaluate(name), value, name);
    assert.equal(await evaluate("OO2_1.STATUS"), "16#08");
    assert.equal(await evaluate("OO2_1.STATUS == 16#08 and OO2_1.VALID == FALSE"), "TRUE");
    // As watch expressions are typed: without spaces.
    assert.equal(await evaluate("OO2_1.VALUE==1111.0"), "TRUE");
    assert.equal(await evaluate("OO2_1.STATUS!=16#08 or OO2_1.VALID==TRUE"), "FALSE");
    const top = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.equal(top.name, "expect OO2_1.VALID == FALSE");
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("names an unknown name, and evaluates every timer's ET the variables show", async () => {
    await dc.hitBreakpoint({ program: PAIR }, { path: PAIR, line: 10 });
    await assert.rejects(dc.evaluateRequest({ expression: "NO_SUCH" }), /evaluate: unknown name 'NO_SUCH'/);
    await assert.rejects(dc.evaluateRequest({ expression: "OO2_1.VALU" }), /unknown name 'OO2_1.VALU' \(did you mean OO2_1.VALUE/);
    await assert.rejects(dc.evaluateRequest({ expression: "OO2_1.TON_FAULT.ETT bits" }), /unknown name 'OO2_1.TON_FAULT.ETT'/);
    const scopes = (await dc.scopesRequest({ frameId: 1 })).body.scopes;
    const all = (await dc.variablesRequest({ variablesReference: scopes.find((s) => s.name === "Instance data").variablesReference }))
      .body.variables;
    const oo2 = all.find((v) => v.name === "OO2_1");
    const groups = (await dc.variablesRequest({ variablesReference: oo2.variablesReference })).body.variables;
    const timers = (await dc.variablesRequest({ variablesReference: groups.find((g) => g.name === "timers").variablesReference }))
      .body.variables.filter((v) => v.name.endsWith(".ET"));
    assert.deepEqual(timers.map((t) => t.evaluateName), ["OO2_1.TON_WARN.ET", "OO2_1.TON_FAULT.ET"]);
    assert.ok(timers.some((t) => t.value !== "0s"), JSON.stringify(timers));
    for (const t of timers) {
      assert.equal(await evaluate(t.evaluateName), t.value, t.evaluateName);
      assert.equal(await evaluate(t.evaluateName.toLowerCase()), t.value);
    }
    const bits = await evaluate("OO2_1.TON_FAULT.ET bits");
    assert.match(bits, /^\S+ \(0x[0-9A-F]{16}\)$/);
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("refuses a breakpoint on a line without a command, and a bad condition", async () => {
    let response;
    await launch({ program: PAIR }, async () => {
      response = await dc.setBreakpointsRequest({ source: { path: PAIR },
        breakpoints: [{ line: 1 }, { line: 6, condition: "NO_SUCH > 1" }, { line: 6, hitCondition: "often" }, { line: 6 },
          { line: 2147483647 }] });
    });
    const [comment, badCondition, badHits, good, last] = response.body.breakpoints;
    assert.equal(comment.verified, false);
    assert.match(comment.message, /no command on this line/);
    assert.equal(last.verified, false);
    assert.match(last.message, /no command on this line/);
    assert.equal(badCondition.verified, false);
    assert.match(badCondition.message, /unknown name 'NO_SUCH'/);
    assert.equal(badHits.verified, false);
    assert.equal(good.verified, true);
    const s = await stopped();
    assert.equal(s.event.reason, "breakpoint");
    assert.equal(s.top.line, 6);
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});

describe("stepping", () => {
  it("steps through one whole cycle, report by report", async () => {
    await launch({ program: PAIR, stopOnEntry: true });
    let s = await stopped();
    assert.equal(s.event.reason, "entry");
    assert.equal(s.top.line, 4);
    assert.equal((await step("next"))[0].line, 5);
    assert.equal((await step("next"))[0].line, 6);  // run 1 cycle
    const names = [];
    let frames = await step("stepIn");
    while (!frames[0].name.startsWith("end of cycle")) {
      names.push(frames[0].name);
      frames = await step("stepIn");
    }
    // 646 elements reached, 19 function entries (the program and 18 blocks), then the end.
    assert.equal(names.length, 646 + 19);
    assert.match(names[0], /^QV_PI_Analog-RED /);
    assert.match(names[1], /^UINT_TO_INT RAW_I_1B0/);
    const call = names.findIndex((n) => n.startsWith("Z_FS06_AI_R AI_01"));
    assert.match(names[call + 1], /^Z_FS06_AI_R AI_01/, "a block call, then the block's own entry");
    assert.equal(frames[0].name, "end of cycle 1, t = 0.100 s");
    // In the order of the breakpoint reports, as qvsim run --breakpoints lists
    // them (a block once, where the stepping stops at its call and its entry).
    const view = spawnSync(QVSIM, ["run", "--breakpoints", "1", PAIR], { encoding: "utf8" }).stdout.split("\n");
    const from = view.indexOf("-- cycle 1, t = 0.100 s --") + 1;
    const listed = [];
    for (const line of view.slice(from)) {
      if (listed.length > 0 && !line.startsWith(" ")) break;  // the end of the cycle's list
      if (line.trim().startsWith("!")) continue;  // an error report, not an element
      listed.push(line.trim().replace(/\s+/g, " ").replace(/ (Q )?= .*$/, ""));
    }
    const visited = names.filter((n, i) => i === 0 || n !== names[i - 1]);
    assert.deepEqual(visited, listed);
    // Out of the cycle: back to the scenario, before its next line.
    frames = await step("stepOut");
    assert.equal(frames[0].line, 7);
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("next steps over a block call, step out leaves the block, then the cycle", async () => {
    await launch({ program: PAIR }, () => dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "AI_02" }] }));
    let s = await stopped();
    assert.equal(s.event.reason, "function breakpoint");
    assert.match(s.top.name, /^Z_FS06_AI_R AI_02/);
    // At the block's own entry; into its first element.
    let frames = await step("stepIn");
    assert.doesNotMatch(frames[0].name, /^Z_FS06_AI_R/);
    assert.match(frames[1].name, /^Z_FS06_AI_R AI_02/, "an element of the block, the block below it");
    frames = await step("next");
    assert.ok(frames.some((f) => /^Z_FS06_AI_R AI_02/.test(f.name)), "next stays in the block");
    frames = await step("stepOut");
    assert.ok(!frames.some((f) => /^Z_FS06_AI_R AI_02/.test(f.name)), "out of the block");
    assert.ok(frames.some((f) => /^QV_PI_Analog-RED/.test(f.name)));
    // At a block call, next does not go into the block.
    const call = frames[0].name;
    while (!/^Z_FS0/.test(frames[0].name)) frames = await step("next");
    const blockCall = frames[0].name;
    frames = await step("next");
    assert.ok(!frames.some((f, i) => i > 0 && f.name === blockCall), `next went into ${blockCall} after ${call}`);
    frames = await step("stepOut");
    assert.match(frames[0].name, /^end of cycle 1/);
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});

// The breakpoint reports of a cycle as qvsim run --breakpoints lists them,
// each with its depth (0 the program, 1 its body, 2 a block's elements).
function listing(cycle) {
  const view = spawnSync(QVSIM, ["run", "--breakpoints", String(cycle), PAIR], { encoding: "utf8" }).stdout.split("\n");
  const from = view.indexOf(`-- cycle ${cycle}, t = ${(cycle / 10).toFixed(3)} s --`) + 1;
  const out = [];
  for (const line of view.slice(from)) {
    if (out.length > 0 && !line.startsWith(" ")) break;
    if (line.trim().startsWith("!")) continue;
    out.push({ depth: line.search(/\S/) / 2, name: line.trim().replace(/\s+/g, " ").replace(/ (Q )?= .*$/, "") });
  }
  return out;
}
// In such a list: what a report contains, and the report after it at its own depth.
function children(list, name) {
  const i = list.findIndex((e) => e.name === name);
  const out = [];
  for (let j = i + 1; j < list.length && list[j].depth > list[i].depth; ++j) if (list[j].depth === list[i].depth + 1) out.push(list[j].name);
  return out;
}
function after(list, name) {
  const i = list.findIndex((e) => e.name === name);
  let j = i + 1;
  while (list[j].depth > list[i].depth) ++j;
  return list[j].name;
}
const cycleOf = (frames) => Number((frames.map((f) => /^(?:end of )?cycle (\d+),/.exec(f.name)).find(Boolean) || [])[1]);

describe("where a step lands", () => {
  it("next, step in and step out stop at the report or line they should, no other", async () => {
    const l = listing(1), l3 = listing(3);
    const program = l[0].name, ai02 = "Z_FS06_AI_R AI_02";
    const oo2 = after(l, ai02);  // the call of the next block
    const p = [after(l, oo2)];  // the program's reports after the block, one at a time
    for (let k = 1; k < 5; ++k) p.push(after(l, p[k - 1]));
    assert.ok(children(l, oo2).length > 2 && children(l, p[3]).length > 0, `${oo2} and ${p[3]} are block calls`);
    // [step, top frame's name, the frame below it, cycle]; a scenario line: [step, its text, line].
    const landings = [
      ["stepIn", children(l, ai02)[0], ai02, 1],
      ["next", children(l, ai02)[1], ai02, 1],
      ["stepOut", oo2, program, 1],  // the rest of the block, to the program's next report: a block call
      ["stepIn", oo2, program, 1],   // the block's own entry
      ["stepIn", children(l, oo2)[0], oo2, 1],
      ["next", children(l, oo2)[1], oo2, 1],
      ["stepOut", p[0], program, 1],
      ["next", p[1], program, 1],
      ["next", p[2], program, 1],
      ["next", p[3], program, 1],
      ["next", p[4], program, 1],  // over the block call
      ["stepOut", "end of cycle 1, t = 0.100 s", "run 1 cycle", 1],
      ["next", "expect OO2_1.STATUS == 16#00", 7],  // the run's only cycle is over
      ["next", "expect OO2_1.VALUE == 50.6715927 tolerance 1e-5", 8],
      ["next", "wait OO2_1.STATUS == 16#08 between 8s and 8s", 9],
      ["stepIn", program, "cycle 2, t = 0.200 s", 2],
      ["next", "end of cycle 2, t = 0.200 s", "wait OO2_1.STATUS == 16#08 between 8s and 8s", 2],
      ["next", program, "cycle 3, t = 0.300 s", 3],  // from the end of a cycle to the next
      ["stepIn", l3[1].name, program, 3],
      ["stepOut", "end of cycle 3, t = 0.300 s", "wait OO2_1.STATUS == 16#08 between 8s and 8s", 3],
      ["stepOut", "expect OO2_1.VALID == FALSE", 10],  // out of the wait's cycles, to the scenario
    ];
    await launch({ program: PAIR }, () => dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "AI_02" }] }));
    const s = await stopped();
    assert.equal(s.top.name, ai02);
    assert.equal(cycleOf(s.frames), 1);
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    for (const [kind, name, below, cycle] of landings) {
      const frames = await step(kind);
      const where = `${kind} -> ${JSON.stringify(frames.map((f) => f.name))}`;
      assert.equal(frames[0].name, name, where);
      if (typeof below === "number") {
        assert.equal(frames[0].line, below, where);
      } else {
        assert.equal(frames[1].name, below, where);
        assert.equal(cycleOf(frames), cycle, where);
      }
    }
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});

describe("hit counts", () => {
  // A function breakpoint on the element that writes OO2_1.AVERAGE: one hit a cycle.
  const cases = [
    { hitCondition: "3", stops: [3, 4] },
    { hitCondition: ">= 3", stops: [3, 4] },
    { hitCondition: "> 3", stops: [4, 5] },
    { hitCondition: "== 3", stops: [3] },
    { hitCondition: "% 3", stops: [3, 6] },
    { hitCondition: "== 1", condition: "RAW_02==2234", stops: [82] },  // only hits that meet the condition count
  ];
  for (const c of cases) {
    it(`'${c.hitCondition}'${c.condition ? " with a condition" : ""} stops at exactly the hits it names`, async () => {
      let terminated;
      await launch({ program: PAIR }, async () => {
        terminated = ended().then(() => null);
        const r = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "OO2_1.AVERAGE", ...c }] });
        assert.equal(r.body.breakpoints[0].verified, true);
      });
      const seen = [];
      for (let next = nextStop; seen.length < 2; ) {
        if (!(await Promise.race([next, terminated]))) break;
        const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
        assert.equal(frames[0].name, "DIV REAL OO2_1.AVERAGE");
        seen.push(cycleOf(frames));
        if (seen.length === 2) await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
        next = dc.waitForEvent("stopped");
        next.catch(() => {});
        await dc.continueRequest({ threadId: 1 });
      }
      await terminated;
      assert.deepEqual(seen, c.stops);
    });
  }
});

describe("breakpoints in the cycle", () => {
  it("function breakpoints by field and by element code, with conditions and hit counts", async () => {
    let response;
    await launch({ program: PAIR }, async () => {
      response = await dc.setFunctionBreakpointsRequest({ breakpoints: [
        { name: "OO2_1.AVERAGE", condition: "RAW_02 == 2274", hitCondition: "3" },
        { name: "OO2_2.VALUE" },  // an output copy: no element writes it
      ] });
    });
    assert.equal(response.body.breakpoints[0].verified, true);
    assert.equal(response.body.breakpoints[1].verified, false);
    assert.match(response.body.breakpoints[1].message, /output copy/);
    let s = await stopped();
    assert.equal(s.event.reason, "function breakpoint");
    assert.match(s.top.name, /^DIV REAL OO2_1.AVERAGE/);
    assert.ok(s.frames.some((f) => f.name === "cycle 3, t = 0.300 s"), JSON.stringify(s.frames.map((f) => f.name)));
    await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "DIV REAL" }] });
    await cont();
    s = await stopped();
    // The next division of the cycle, after OO2_1's.
    assert.match(s.top.name, /^DIV REAL /);
    assert.notEqual(s.top.name, "DIV REAL OO2_1.AVERAGE");
    assert.ok(s.frames.some((f) => f.name === "cycle 3, t = 0.300 s"));
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("data breakpoints stop where the program changes a value", async () => {
    await launch({ program: PAIR }, async () => {
      const info = await dc.dataBreakpointInfoRequest({ name: "OO2_1.VALID" });
      assert.equal(info.body.dataId, "OO2_1.VALID");
      await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.body.dataId }] });
    });
    let s = await stopped();
    assert.equal(s.event.reason, "data breakpoint");
    assert.equal(s.event.description, "OO2_1.VALID changed from FALSE to TRUE");
    assert.ok(s.frames.some((f) => f.name.startsWith("cycle 1,")));
    await cont();
    s = await stopped();
    assert.equal(s.event.description, "OO2_1.VALID changed from TRUE to FALSE");
    assert.ok(s.frames.some((f) => f.name === "cycle 81, t = 8.100 s"), JSON.stringify(s.frames.map((f) => f.name)));
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("stops at an error report", async () => {
    await launch({ program: PAIR }, () => dc.setExceptionBreakpointsRequest({ filters: ["errors"] }));
    const s = await stopped();
    assert.equal(s.event.reason, "exception");
    assert.match(s.event.description, /^error 140 \(REAL division by zero\) in DIV REAL on MED_2.AVERAGE/);
    await dc.setExceptionBreakpointsRequest({ filters: [] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});

describe("looking and changing", () => {
  it("shows the block's record and changes a value once, at the report where it stands", async () => {
    await launch({ program: PAIR }, () => dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "OO2_1" }] }));
    await stopped();  // the call of OO2_1 in cycle 1
    let frames = await step("stepIn");  // the block's own entry: its inputs are written
    const scopes = (await dc.scopesRequest({ frameId: frames[0].id })).body.scopes;
    assert.deepEqual(scopes.map((s) => s.name), ["Host variables", "Block OO2_1", "Program", "Instance data"]);
    const groups = (await dc.variablesRequest({ variablesReference: scopes[1].variablesReference })).body.variables;
    assert.deepEqual(groups.map((g) => g.name), ["inputs", "outputs", "internal", "timers"]);
    const list = async (g) => Object.fromEntries((await dc.variablesRequest({ variablesReference: groups[g].variablesReference }))
      .body.variables.map((v) => [v.name, v]));
    const inputs = await list(0), timers = await list(3);
    assert.equal(inputs.VALUE_1.value, "50");
    assert.equal(inputs.VALUE_1.type, "REAL");
    assert.equal(inputs.DIFF_TIME.value, "8s");
    assert.ok("TON_WARN.Q" in timers && "TON_WARN.ET" in timers && "TON_FAULT.ET" in timers, Object.keys(timers).join());
    const hex = (await dc.variablesRequest({ variablesReference: groups[0].variablesReference, format: { hex: true } })).body.variables;
    assert.equal(hex.find((v) => v.name === "VALUE_1").value, "50 (0x42480000)");
    // A value set here is what the block's elements read.
    const set = await dc.setVariableRequest({ variablesReference: groups[0].variablesReference, name: "VALUE_2", value: "60.0" });
    assert.equal(set.body.value, "60");
    frames = await step("stepOut");
    assert.equal(await evaluate("OO2_1.AVERAGE"), "55");
    // Between cycles the rules of set hold: a host variable, yes; a program's, no.
    frames = await step("stepOut");
    frames = await step("stepOut");
    assert.equal(frames[0].line, 7);
    await assert.rejects(dc.setVariableRequest({ variablesReference: 1, name: "OO2_1.VALUE", value: "1" }), /written by the program/);
    const host = await dc.setVariableRequest({ variablesReference: 1, name: "RAW_06", value: "2234" });
    assert.equal(host.body.value, "2234");
    await assert.rejects(dc.evaluateRequest({ expression: "OO2_1.VALUE >>> 3" }), /evaluate/);
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    // The results say that they are not those of the scenario as written.
    const outputs = [];
    dc.on("output", (e) => outputs.push(e.body.output));
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
    assert.ok(outputs.some((o) => /^note: 2 values were changed from the debugger/.test(o)), outputs.join(""));
  });
});

describe("time stays exact", () => {
  it("a run stopped and continued many times ends as one that never stopped", async () => {
    const plain = path.join(WORK, "plain.state"), debugged = path.join(WORK, "debugged.state");
    const r = spawnSync(QVSIM, ["run", "--save-state", plain, PAIR]);
    assert.equal(r.status, 0, String(r.stderr));
    let exit;
    await launch({ program: PAIR, saveState: debugged }, async () => {
      await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "OO2_2.AVERAGE", hitCondition: "% 10" }] });
      await dc.setBreakpointsRequest({ source: { path: PAIR }, breakpoints: [{ line: 9 }, { line: 14 }] });
    });
    const exited = dc.waitForEvent("exited").then((e) => (exit = e.body.exitCode));
    const terminated = dc.waitForEvent("terminated").then(() => null);
    let stops = 0;
    for (let next = nextStop; ; ) {
      const e = await Promise.race([next, terminated]);
      if (!e) break;
      ++stops;
      if (stops % 3 === 0) await step("stepIn");  // and some steps inside
      next = dc.waitForEvent("stopped");
      next.catch(() => {});
      await dc.continueRequest({ threadId: 1 });
    }
    await exited;
    assert.ok(stops >= 9, `only ${stops} stops`);
    assert.equal(exit, 0);
    assert.deepEqual(fs.readFileSync(debugged), fs.readFileSync(plain));
  });
});

describe("a free run", () => {
  it("runs the host inputs given for a number of cycles", async () => {
    await launch({ hostInputs: { RAW_06: 2234, RAW_02: "2274" }, cycles: 5, stopOnEntry: true });
    await stopped();
    await Promise.all([dc.waitForEvent("terminated"), dc.continueRequest({ threadId: 1 })]);
  });

  it("pauses a long run where it is, and continues it", async () => {
    await launch({ hostInputs: { RAW_06: 2234 }, cycles: 100000000 });
    // A pause stops at the next point: a slow machine may still be before
    // the run's line, or on it; then it goes on and is paused again.
    let s;
    for (let tries = 0; tries < 3; ++tries) {
      expectStop();
      await dc.pauseRequest({ threadId: 1 });
      s = await stopped();
      assert.equal(s.event.reason, "pause");
      if (s.frames.some((f) => /^(end of )?cycle \d+/.test(f.name))) break;
      await cont();
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(s.frames.some((f) => /^(end of )?cycle \d+/.test(f.name)), JSON.stringify(s.frames.map((f) => f.name)));
    assert.equal(await evaluate("AI_01.VALUE"), "50");
    await cont();
    await dc.pauseRequest({ threadId: 1 });
    await stopped();
    await Promise.all([dc.waitForEvent("terminated"), dc.terminateRequest({})]);
  });
});

describe("a client that counts lines from 0", () => {
  it("gets and gives lines in its own count", async () => {
    await dc.initializeRequest({ adapterID: "qvsim", linesStartAt1: false, columnsStartAt1: false, pathFormat: "path" });
    const configured = dc.waitForEvent("initialized").then(async () => {
      const b = await dc.setBreakpointsRequest({ source: { path: PAIR },
        breakpoints: [{ line: 9 }, { line: 2147483647 }] });  // line 10 counted from 1; the last int
      assert.equal(b.body.breakpoints[0].verified, true);
      assert.equal(b.body.breakpoints[0].line, 9);
      assert.equal(b.body.breakpoints[1].verified, false);
      assert.match(b.body.breakpoints[1].message, /no command on this line/);
      expectStop();
      await dc.configurationDoneRequest();
    });
    await dc.launchRequest({ program: PAIR });
    await configured;
    const s = await stopped();
    assert.equal(s.top.name, "expect OO2_1.VALID == FALSE");
    assert.equal(s.top.line, 9);
    assert.equal(s.top.column, 0);
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});

// The adapter's own framing, from a client that gets it wrong.
describe("bad input from the client", () => {
  it("answers every bad message with an error response and carries on", async () => {
    const p = spawn(QVSIM, ["dap"]);
    let out = "";
    p.stdout.on("data", (d) => (out += d));
    const frame = (o) => { const b = JSON.stringify(o); return `Content-Length: ${Buffer.byteLength(b)}\r\n\r\n${b}`; };
    p.stdin.write("X-Nothing: 1\r\n\r\n");                         // no Content-Length
    p.stdin.write("Content-Length: 7\r\n\r\n{oops!}");             // not JSON
    p.stdin.write(`Content-Length: ${17 << 20}\r\n\r\n`);           // oversized: skipped
    p.stdin.write(Buffer.alloc(17 << 20, 0x20));
    p.stdin.write(frame({ seq: 1, type: "request", command: "stackTrace", arguments: {} }));  // before initialize
    p.stdin.write(frame({ seq: 2, type: "request", command: "initialize", arguments: {} }));
    p.stdin.write(frame({ seq: 3, type: "request", command: "fly", arguments: {} }));        // unknown
    p.stdin.write(frame({ seq: 4, type: "request", command: "next", arguments: {} }));       // not launched
    p.stdin.write(frame({ seq: 5, type: "request", command: "launch", arguments: { program: "/no/such.qvs" } }));
    p.stdin.write(frame({ seq: 6, type: "request", command: "disconnect", arguments: {} }));
    p.stdin.end();
    const code = await new Promise((resolve) => p.on("close", resolve));
    const messages = out.split(/Content-Length: \d+\r\n\r\n/).filter(Boolean).map((m) => JSON.parse(m));
    const responses = messages.filter((m) => m.type === "response");
    const failed = responses.filter((m) => !m.success).map((m) => m.message);
    assert.equal(failed.length, 7, JSON.stringify(failed));
    assert.match(failed[0], /without Content-Length/);
    assert.match(failed[1], /not JSON/);
    assert.match(failed[2], /at most/);
    assert.match(failed[3], /initialize first/);
    assert.match(failed[4], /unknown request 'fly'/);
    assert.match(failed[5], /launch first/);
    assert.match(failed[6], /launch: .*no\/such.qvs/);
    assert.ok(responses.some((m) => m.command === "initialize" && m.success));
    assert.ok(responses.some((m) => m.command === "disconnect" && m.success));
    assert.equal(code, 0);
  });

  it("survives wrongly typed fields and bad header blocks, and reads every message after them", async () => {
    const p = spawn(QVSIM, ["dap"]);
    let out = "";
    p.stdout.on("data", (d) => (out += d));
    const send = (text, header = (n) => `Content-Length: ${n}\r\n\r\n`) => p.stdin.write(header(Buffer.byteLength(text)) + text);
    const request = (seq, command, more = {}) => JSON.stringify({ seq, type: "request", command, ...more });
    send(JSON.stringify({ seq: 1, type: 5, command: "initialize" }));
    send(JSON.stringify({ seq: 2, type: null, command: "initialize" }));
    send(JSON.stringify({ seq: 3, type: { request: true }, command: "initialize" }));
    send(`{"seq":4,"type":"request","command":"initialize","arguments":{"a":${"[".repeat(100000)}${"]".repeat(100000)}}}`);
    send(request(5, "initialize"), (n) => `content-length: ${n}\r\n\r\n`);          // in lower case
    send(request(6, "threads"), (n) => `Content-Length: ${n} \r\n\r\n`);            // a trailing space
    p.stdin.write("Content-Lenght: 5\r\n\r\nhello");                               // no usable length: skipped
    send(request(7, "launch", { arguments: { program: 5 } }));
    send(request(8, "disconnect"));
    p.stdin.end();
    const code = await new Promise((resolve) => p.on("close", resolve));
    const responses = out.split(/Content-Length: \d+\r\n\r\n/).filter(Boolean).map((m) => JSON.parse(m))
      .filter((m) => m.type === "response");
    assert.deepEqual(responses.map((r) => [r.request_seq, r.success]),
      [[1, false], [2, false], [3, false], [0, false], [5, true], [6, false], [0, false], [7, false], [8, true]]);
    const messages = responses.map((r) => r.message);
    for (const i of [0, 1, 2]) assert.equal(messages[i], "not a request");
    assert.match(messages[3], /nested deeper than 64 levels/);
    assert.match(messages[5], /threads: launch first/);
    assert.match(messages[6], /without Content-Length/);
    assert.equal(messages[7], "launch: 'program' is not a string");
    assert.equal(code, 0);
  });
});

describe("hit counts and conditions of data breakpoints", () => {
  // OO2_1.VALID changes three times: FALSE to TRUE in cycle 1, back in cycle 81, and again in cycle 82.
  const cases = [
    { stops: [1, 81, 82] },
    { hitCondition: "2", stops: [81, 82] },
    { hitCondition: "== 3", stops: [82] },
    { hitCondition: "% 2", stops: [81] },
    { condition: "RAW_02 == 2234", stops: [82] },  // only the change made while the condition holds
  ];
  for (const c of cases) {
    it(`${JSON.stringify(c.hitCondition || c.condition || "every change")} stops at exactly the changes it names`, async () => {
      let terminated;
      await launch({ program: PAIR }, async () => {
        terminated = ended().then(() => null);
        const { stops, ...rule } = c;
        const r = await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: "OO2_1.VALID", ...rule }] });
        assert.equal(r.body.breakpoints[0].verified, true);
      });
      const seen = [];
      for (let next = nextStop; seen.length < 4; ) {
        const e = await Promise.race([next, terminated]);
        if (!e) break;
        assert.equal(e.body.reason, "data breakpoint");
        seen.push(cycleOf((await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames));
        next = dc.waitForEvent("stopped");
        next.catch(() => {});
        await dc.continueRequest({ threadId: 1 });
      }
      await terminated;
      assert.deepEqual(seen, c.stops);
    });
  }

  it("next from where one stops goes on to the next report in the same block", async () => {
    await launch({ program: PAIR }, () => dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: "OO2_1.VALID" }] }));
    const s = await stopped();
    assert.equal(cycleOf(s.frames), 1);
    assert.match(s.frames[1].name, /^Z_FS01_1oo2_R OO2_1$/);  // an element of the block changed it
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    const frames = await step("next");  // OO2_1 has reports after that element
    const where = JSON.stringify(frames.map((f) => f.name));
    assert.equal(frames.length, s.frames.length, where);
    assert.equal(frames[1].name, s.frames[1].name, where);
    assert.notEqual(frames[0].name, s.frames[0].name, where);
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });

  it("one set in the middle of a cycle counts from the value there", async () => {
    await launch({ program: PAIR }, () => dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: "OO2_1.AVERAGE", hitCondition: "== 2" }] }));
    assert.equal(cycleOf((await stopped()).frames), 2);  // OO2_1.VALID is TRUE here, and stays so until cycle 81
    await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
    await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: "OO2_1.VALID" }] });
    await cont();
    const s = await stopped();
    assert.equal(s.event.description, "OO2_1.VALID changed from TRUE to FALSE");
    assert.equal(cycleOf(s.frames), 81);
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    await Promise.all([dc.continueRequest({ threadId: 1 }), ended()]);
  });
});

describe("while the run goes on", () => {
  it("refuses what needs a stop, and says so", async () => {
    await launch({ hostInputs: { RAW_06: 2234 }, cycles: 100000000 });
    const requests = [
      ["stackTrace", { threadId: 1 }], ["scopes", { frameId: 1 }], ["variables", { variablesReference: 1 }],
      ["next", { threadId: 1 }], ["stepIn", { threadId: 1 }], ["stepOut", { threadId: 1 }], ["continue", { threadId: 1 }],
    ];
    for (const [command, args] of requests)
      await assert.rejects(dc.send(command, args), new RegExp(`^Error: ${command}: the run is not stopped$`), command);
    await Promise.all([dc.waitForEvent("terminated"), dc.terminateRequest({})]);
  });
});

describe("source breakpoints in another file", () => {
  it("are refused, even on a line that has a command in the scenario, and the run does not stop there", async () => {
    const other = path.join(WORK, "a_copy_of_the_pair.qvs");
    fs.copyFileSync(PAIR, other);
    let response, terminated;
    await launch({ program: PAIR }, async () => {
      terminated = ended().then(() => null);
      response = await dc.setBreakpointsRequest({ source: { path: other }, breakpoints: [{ line: 6 }] });
    });
    assert.equal(response.body.breakpoints[0].verified, false);
    assert.match(response.body.breakpoints[0].message, /not a file of this scenario/);
    assert.equal(await Promise.race([nextStop, terminated]), null, "it stopped");
  });
});
