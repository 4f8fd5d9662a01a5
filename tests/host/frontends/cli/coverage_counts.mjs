// The counts a coverage export must show, worked out from cov.json alone
// (not from the exporters): elements and their outcomes, the decisions' MC/DC
// conditions, and, for LCOV, the listing lines, one per element of the
// program body or of a block type whatever its instances (the listing
// headings name each type's instances).
// Prints them as a CMake list:
//   LINES;LINES_COVERED;BRANCHES;BRANCHES_COVERED;LCOV_LINES;LCOV_LINES_HIT
//   node coverage_counts.mjs cov.json LISTINGS_FOLDER
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

const [json, folder] = process.argv.slice(2);
const report = JSON.parse(readFileSync(json, "utf8"));
const typeOf = new Map([["program", "program"]]);
for (const file of readdirSync(folder)) {
  const heading = readFileSync(join(folder, file), "utf8").split("\n")[0];
  const m = heading.match(/^(\S+): block type \(record \w+; instances ([^)]*)\)/);
  if (m) for (const instance of m[2].split(", ")) typeOf.set(instance, m[1]);
}
let lines = 0, linesCovered = 0, branches = 0, branchesCovered = 0;
const typeLines = new Map();  // type and element -> ran in any instance
for (const e of report.elements) {
  const counts = Object.values(e.outcomes);
  const ran = counts.some((n) => n > 0);
  ++lines;
  if (ran) ++linesCovered;
  if (counts.length >= 2) {
    branches += counts.length;
    branchesCovered += counts.filter((n) => n > 0).length;
  }
  if (!typeOf.has(e.instance)) throw new Error(`no listing names the instance ${e.instance}`);
  const local = e.instance === "program" ? e.field : e.field.slice(e.instance.length + 1);
  const key = `${typeOf.get(e.instance)} ${local}`;
  typeLines.set(key, (typeLines.get(key) ?? false) || ran);
}
// A decision's conditions are further branches of its line, taken when
// shown unique-cause.
for (const d of report.decisions ?? []) {
  branches += d.conditions.length;
  branchesCovered += d.conditions.filter((c) => c.unique_cause).length;
}
const hit = [...typeLines.values()].filter(Boolean).length;
process.stdout.write([lines, linesCovered, branches, branchesCovered, typeLines.size, hit].join(";"));
