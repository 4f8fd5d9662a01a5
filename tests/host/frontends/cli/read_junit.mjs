// Reads qvsim's JUnit files with a JUnit parser someone else wrote (the
// npm package test-results-parser, as CI dashboards use it) and checks what
// a viewer would show: the suites of a campaign's runs apart by name, each
// with its start and host, every case's outcome, and the case properties
// as numbers.
//   node read_junit.mjs SERIAL.xml SHARD.xml
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { parse } = require("test-results-parser");
const [serial, shard] = process.argv.slice(2);
const problems = [];
const check = (ok, text) => { if (!ok) problems.push(text); };

const whole = parse({ type: "junit", files: [serial] });
const part = parse({ type: "junit", files: [shard] });
const [a] = whole.suites, [b] = part.suites;
check(whole.suites.length === 1 && part.suites.length === 1, "one suite per file");
check(a.name === "qvsim QV_PI_Analog-RED", `the serial run's suite is named ${a.name}`);
check(b.name === "qvsim QV_PI_Analog-RED shard 2/2", `the shard's suite is named ${b.name}`);
for (const s of [a, b]) {
  check(s.startTime instanceof Date && !isNaN(s.startTime) && Math.abs(s.startTime - Date.now()) < 7 * 86400e3,
    `${s.name}: no start time (${s.startTime})`);
  check(typeof s.metadata.hostname === "string" && s.metadata.hostname.length > 0, `${s.name}: no host name`);
  check(/^qvsim run /.test(s.metadata["command line"]), `${s.name}: no command line`);
}
check(/--shard 2\/2/.test(b.metadata["command line"]), `the shard's command line is ${b.metadata["command line"]}`);

// Outcomes as the parser sees them: a failure and a halt fail, nothing checked is skipped.
const status = (s) => Object.fromEntries(s.cases.map((c) => [c.name.replace(/^.*\//, ""), c.status]));
const expected = { "source_lost.qvs": "PASS", "failing.qvs": "FAIL", "pair_discrepancy.qvs": "FAIL", "empty.qvs": "SKIP" };
check(JSON.stringify(status(a)) === JSON.stringify(expected), `serial outcomes ${JSON.stringify(status(a))}`);
check(JSON.stringify(status(b)) === JSON.stringify({ "failing.qvs": "FAIL", "empty.qvs": "SKIP" }), `shard outcomes ${JSON.stringify(status(b))}`);
// (The parser counts a skipped case apart from the total.)
check(whole.total + whole.skipped === 4 && part.total + part.skipped === 2, `totals ${whole.total} and ${part.total}`);

// Case properties are plain numbers: failing.qvs runs 2 s, 20 cycles, 2 expectations.
for (const s of [a, b]) {
  const c = s.cases.find((x) => x.name.endsWith("failing.qvs"));
  const m = c.metadata;
  check(Number(m.simulated_s) === 2 && Number(m.cycles) === 20 && Number(m.expectations) === 2 &&
    [m.simulated_s, m.cycles, m.expectations].every((v) => /^[0-9]+(\.[0-9]+)?$/.test(String(v))),
    `${s.name}: failing.qvs properties ${JSON.stringify({ s: m.simulated_s, c: m.cycles, e: m.expectations })}`);
  check(/failing\.qvs:5: expected OO2_1\.STATUS == 16#08/.test(c.failure), `${s.name}: failing.qvs failure ${c.failure}`);
}
if (problems.length) {
  for (const p of problems) console.error(p);
  process.exit(1);
}
console.log("JUnit read by test-results-parser: suites, outcomes and properties as expected");
