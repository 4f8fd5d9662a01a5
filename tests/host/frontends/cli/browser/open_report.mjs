// Opens a qvsim HTML report in Debian's chromium, headless, the way a person
// would (from a file, offline), and checks what they would see: no console
// error, nothing fetched, the run named in the header, every failure listed
// first as a link that opens its scenario at its time, a chart per scenario
// with the expected series, points and markers, every failed expectation
// drawn red where it happened (nothing drawn over it), lanes drawn as steps,
// BYTE lanes ticked at their values, lanes that zoom together, and the value
// under the cursor. Saves screenshots.
//
// node open_report.mjs REPORT.html SHOT_DIR EXPECT...
//   EXPECT: FILE_SUFFIX:SERIES:POINTS:MARKERS:FAILED[:SIGNAL@TIME=TEXT]
//   (POINTS may be <=N for a bounded series)
import path from "node:path";
import { openOffline } from "./offline_page.mjs";

const [report, shots, ...expectations] = process.argv.slice(2);
const problems = [];
const fail = (text) => problems.push(text);

const { browser, page } = await openOffline(report, fail);
try {

  const seen = await page.evaluate(() => window.qvReport && window.qvReport.scenarios.map((s) => ({
    path: s.path, result: s.result,
    charts: s.charts.map((c) => ({
      series: c.series, points: c.points, markers: c.markers,
      lanes: c.lanes.map((u) => ({ labels: u.series.slice(1).map((x) => x.label), canvas: u.root.querySelector("canvas")?.width || 0 })),
      // Failed expectations under a drawn failure mark (several at one time share it).
      failed: c.markerLane ? c.markerLane.data[c.markerLane.series.findIndex((x) => x.label === "expectation failed")]
        .reduce((n, v, j) => n + (v == null ? 0 : c.marksAt ? c.marksAt[j].filter((m) => m.kind === "fail").length : 1), 0) : 0,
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

  // The header names the run.
  const header = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll("dl.run dd")].map((d) => [d.dataset.key, d.textContent])));
  if (!/^qvsim run /.test(header.command_line || "")) fail(`the header names no command line: ${JSON.stringify(header)}`);
  if (!/^[0-9a-f]{64}$/.test(header.module_sha256 || "")) fail(`the header names no module SHA-256: ${header.module_sha256}`);
  for (const key of ["program", "module_version", "map", "qvsim_version", "started"])
    if (!header[key]) fail(`the header does not name the ${key}`);

  // Every failure (and every scenario that neither passed nor failed) is
  // listed above the summary, each a link that opens its scenario and zooms
  // its chart to the failure's time.
  const data = await page.evaluate(() => JSON.parse(document.getElementById("qv-data").textContent).scenarios);
  const wanted = data.reduce((n, s) => n + s.failures.length + (s.class !== "passed" && s.class !== "failed" ? 1 : 0), 0);
  const links = await page.$$("#failures li a");
  if (links.length !== wanted) fail(`the failures list has ${links.length} entries, expected ${wanted}`);
  const above = await page.evaluate(() => {
    const list = document.querySelector("#failures"), table = document.querySelector("table.summary");
    return !!list && list.getBoundingClientRect().top < table.getBoundingClientRect().top;
  });
  if (wanted && !above) fail("the failures are not listed above the summary");
  const firstFailure = data.findIndex((s) => s.failures.length);
  if (firstFailure >= 0 && links.length === wanted) {
    const f = data[firstFailure].failures[0];
    const k = data.slice(0, firstFailure).reduce((n, s) => n + s.failures.length + (s.class !== "passed" && s.class !== "failed" ? 1 : 0), 0);
    await links[k].click();
    await new Promise((r) => setTimeout(r, 100));
    const went = await page.evaluate((i) => {
      const e = window.qvReport.scenarios[i], u = e.charts[0].lanes[0];
      return { top: e.section.getBoundingClientRect().top, open: e.details.open, min: u.scales.x.min, max: u.scales.x.max,
        full: u.data[0][u.data[0].length - 1] - u.data[0][0] };
    }, firstFailure);
    if (!went.open || Math.abs(went.top) > 2) fail(`the failure's link did not open and show its scenario: ${JSON.stringify(went)}`);
    if (!(went.min <= f.t && f.t <= went.max && went.max - went.min < went.full))
      fail(`the failure's link did not zoom to t = ${f.t} s: ${JSON.stringify(went)}`);
  }

  // A failed expectation is drawn red at its time, whatever else happened then.
  for (let i = 0; i < seen.length; ++i) {
    const hidden = await page.evaluate(async (i) => {
      const e = window.qvReport.scenarios[i];
      if (e.details) e.details.open = true;
      await new Promise((r) => setTimeout(r, 50));
      const out = [];
      for (const c of e.charts) {
        const u = c.markerLane;
        if (!u) continue;
        if (c.fit) c.fit();
        u.setScale("x", { min: u.data[0][0], max: u.data[0][u.data[0].length - 1] });
        await new Promise((r) => setTimeout(r, 50));
        const k = u.series.findIndex((x) => x.label === "expectation failed");
        u.data[k].forEach((v, j) => {
          if (v == null) return;
          const x = Math.round(u.valToPos(u.data[0][j], "x", true)), y = Math.round(u.valToPos(v, "y", true));
          const [r, g, b] = u.ctx.getImageData(x, y, 1, 1).data;
          if (!(r > 180 && g < 80 && b < 80)) out.push(`t = ${u.data[0][j]} s: rgb(${r}, ${g}, ${b})`);
        });
      }
      return out;
    }, i);
    for (const h of hidden) fail(`${seen[i].path}: a failed expectation is not drawn red at ${h}`);
  }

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

    // BOOL and BYTE signals each alone on a lane; every lane, REAL too, draws
    // steps; a BYTE lane is ticked at the values it takes.
    const lanes = await page.evaluate((i) => window.qvReport.scenarios[i].charts[0].lanes.map((u) =>
      ({ labels: u.series.slice(1).map((x) => x.label), draw: u.root.parentElement.dataset.draw,
         markers: u.root.parentElement.classList.contains("markers"),
         ticks: u.axes[1]._values, values: [...new Set(u.data[1].filter((v) => v != null))].sort((a, b) => a - b) })), i);
    for (const lane of lanes) {
      if (lane.markers) continue;
      const types = lane.labels.map((l) => seenTypes[i][l]).filter(Boolean);
      if (types.some((t) => t === "BOOL" || t === "BYTE") && types.length !== 1)
        fail(`${suffix}: ${lane.labels.join(", ")} share a lane`);
      if (lane.draw !== "steps") fail(`${suffix}: ${lane.labels.join(", ")} are not drawn as steps (${lane.draw})`);
      if (types[0] === "BYTE" && lane.values.length <= 8) {
        const expected = lane.values.map((v) => "16#" + v.toString(16).toUpperCase().padStart(2, "0"));
        if (JSON.stringify(lane.ticks) !== JSON.stringify(expected))
          fail(`${suffix}: ${lane.labels[0]} is ticked at ${JSON.stringify(lane.ticks)}, expected its values ${JSON.stringify(expected)}`);
      }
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
