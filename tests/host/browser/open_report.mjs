// Opens a qvsim HTML report in Debian's chromium, headless, the way a person
// would (from a file, offline), and checks what they would see: no console
// error, nothing fetched, a chart per scenario with the expected series,
// points and markers, step-drawn BOOL and BYTE lanes, lanes that zoom
// together, and the value under the cursor. Saves screenshots.
//
// node open_report.mjs REPORT.html SHOT_DIR EXPECT...
//   EXPECT: FILE_SUFFIX:SERIES:POINTS:MARKERS:FAILED[:SIGNAL@TIME=TEXT]
//   (POINTS may be <=N for a bounded series)
import puppeteer from "puppeteer-core";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [report, shots, ...expectations] = process.argv.slice(2);
const problems = [];
const fail = (text) => problems.push(text);

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions"],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const url = pathToFileURL(path.resolve(report)).href;
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") fail(`console ${m.type()}: ${m.text()}`); });
  page.on("pageerror", (e) => fail(`page error: ${e.message}`));
  page.on("request", (r) => { if (r.url() !== url) fail(`the page fetched ${r.url()}`); });
  await page.goto(url, { waitUntil: "load" });

  const seen = await page.evaluate(() => window.qvReport && window.qvReport.scenarios.map((s) => ({
    path: s.path, result: s.result,
    charts: s.charts.map((c) => ({
      series: c.series, points: c.points, markers: c.markers,
      lanes: c.lanes.map((u) => ({ labels: u.series.slice(1).map((x) => x.label), canvas: u.root.querySelector("canvas")?.width || 0 })),
      failed: c.markerLane ? c.markerLane.data[2].filter((v) => v != null).length : 0,
    })),
  })));
  if (!seen) throw new Error("the page did not draw its report (window.qvReport is missing)");
  const seenTypes = await page.evaluate(() => JSON.parse(document.getElementById("qv-data").textContent).scenarios.map(
    (s) => Object.fromEntries(s.signals.map((x) => [x.name, x.type]))));
  const rows = await page.$$eval("table.summary tbody tr", (trs) => trs.length);
  if (rows !== seen.length) fail(`summary has ${rows} rows for ${seen.length} scenarios`);
  // Text from scenarios is text: an echo that looks like markup made no element.
  const injected = await page.evaluate(() => document.querySelectorAll("img, b").length);
  if (injected) fail(`${injected} elements came from a scenario's text`);
  // Every scenario has its chart, drawn.
  for (const s of seen)
    if (!s.charts.length || s.charts.some((c) => c.lanes.length === 0 || c.lanes.some((l) => l.canvas === 0)))
      fail(`${s.path}: no chart drawn`);

  for (const e of expectations) {
    const [suffix, series, points, markers, failed, probe] = e.split(":");
    const i = seen.findIndex((s) => s.path.endsWith(suffix));
    if (i < 0) { fail(`${suffix}: no scenario in the report`); continue; }
    const s = seen[i], c = s.charts[0];
    if (!c) { fail(`${suffix}: no chart`); continue; }
    if (c.series !== +series) fail(`${suffix}: ${c.series} series, expected ${series}`);
    const bound = points.startsWith("<=");
    if (bound ? !(c.points > 0 && c.points <= +points.slice(2)) : c.points !== +points)
      fail(`${suffix}: ${c.points} points, expected ${points}`);
    if (c.markers !== +markers) fail(`${suffix}: ${c.markers} markers, expected ${markers}`);
    if (c.failed !== +failed) fail(`${suffix}: ${c.failed} failed-expectation markers, expected ${failed}`);
    if (c.lanes.some((l) => l.canvas === 0)) fail(`${suffix}: a lane has no canvas`);

    // BOOL and BYTE signals: each alone on a lane that draws steps.
    const lanes = await page.evaluate((i) => window.qvReport.scenarios[i].charts[0].lanes.map((u) =>
      ({ labels: u.series.slice(1).map((x) => x.label), draw: u.root.parentElement.dataset.draw })), i);
    for (const lane of lanes) {
      const types = lane.labels.map((l) => seenTypes[i][l]).filter(Boolean);
      if (types.some((t) => t === "BOOL" || t === "BYTE") && (types.length !== 1 || lane.draw !== "steps"))
        fail(`${suffix}: ${lane.labels.join(", ")} share a lane or are not drawn as steps (${lane.draw})`);
    }

    // Zooming one lane zooms them all.
    const zoom = await page.evaluate(async (i) => {
      const settle = () => new Promise((r) => setTimeout(r, 50));
      const lanes = window.qvReport.scenarios[i].charts[0].lanes;
      const before = lanes[0].scales.x.max - lanes[0].scales.x.min;
      const r = lanes[0].over.getBoundingClientRect();
      lanes[0].over.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, clientX: r.left + r.width / 2, clientY: r.top + 10, bubbles: true, cancelable: true }));
      await settle();
      const spans = lanes.map((u) => [u.scales.x.min, u.scales.x.max]);
      lanes[0].setScale("x", { min: lanes[0].data[0][0], max: lanes[0].data[0][lanes[0].data[0].length - 1] });
      await settle();
      return { before, spans };
    }, i);
    const [min0, max0] = zoom.spans[0];
    if (!(max0 - min0 < zoom.before * 0.9)) fail(`${suffix}: the wheel did not zoom (${zoom.before} -> ${max0 - min0})`);
    if (zoom.spans.some(([a, b]) => Math.abs(a - min0) > 1e-9 || Math.abs(b - max0) > 1e-9))
      fail(`${suffix}: lanes did not zoom together: ${JSON.stringify(zoom.spans)}`);

    // The value under the cursor, as the legend shows it.
    if (probe) {
      const [, signal, time, text] = probe.match(/^(.+)@([0-9.]+)=(.*)$/) || [];
      const shown = await page.evaluate(async (i, signal, time) => {
        for (const u of window.qvReport.scenarios[i].charts[0].lanes) {
          const k = u.series.findIndex((x) => x.label === signal);
          if (k < 1) continue;
          u.setCursor({ left: u.valToPos(+time, "x"), top: 10 });
          await new Promise((r) => setTimeout(r, 50));
          return u.root.querySelectorAll(".u-series")[k].querySelector(".u-value").textContent;
        }
        return null;
      }, i, signal, time);
      if (shown !== text) fail(`${suffix}: the legend shows ${signal} = ${shown} at t = ${time} s, expected ${text}`);
    }
    if (shots) {
      const section = await page.$(`#scenario-${i}`);
      await section.screenshot({ path: path.join(shots, `report-${path.basename(suffix, ".qvs")}.png`) });
    }
  }
  if (shots) await page.screenshot({ path: path.join(shots, "report.png"), fullPage: true });
} finally {
  await browser.close();
}
if (problems.length) {
  for (const p of problems) console.error(p);
  process.exit(1);
}
console.log(`report opened in chromium: ${expectations.length} scenario checks passed`);
