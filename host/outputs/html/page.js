// The report page: reads the run the host embedded as JSON and shows the
// summary, the failures and, per scenario, a chart of lanes that zoom, pan
// and move their cursor together. The drawing is uPlot's; this script only
// arranges lanes, scales and legends.
(function () {
  "use strict";
  const report = JSON.parse(document.getElementById("qv-data").textContent);
  const colours = ["#1565c0", "#c62828", "#2e7d32", "#6a1b9a", "#ef6c00", "#00838f", "#4e342e", "#ad1457"];
  const stepTypes = new Set(["BOOL", "BYTE"]);
  // What a test or a person at the console can ask of the page.
  window.qvReport = { scenarios: [] };

  function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
    for (const c of children) e.append(c);
    return e;
  }

  const byteText = (v) => "16#" + v.toString(16).toUpperCase().padStart(2, "0");
  function formatted(signal, v) {
    if (v == null) return "–";
    switch (signal.type) {
      case "BOOL": return v ? "TRUE" : "FALSE";
      case "BYTE": {
        // A status byte: its set bits with their meanings, as the console shows them.
        const set = (signal.bits || []).filter((b) => v & b.bit).map((b) => byteText(b.bit) + " " + b.meaning);
        return byteText(v) + (set.length ? " (" + set.join("; ") + ")" : "");
      }
      case "TIME": return v + " s";
      default: return String(v) + (signal.unit && signal.unit !== "s" ? " " + signal.unit : "");
    }
  }

  // ---- what was run ----------------------------------------------------------
  const body = document.body;
  const counts = {};
  for (const s of report.scenarios) counts[s.result] = (counts[s.result] || 0) + 1;
  body.append(element("h1", {}, "qvsim report"));
  const run = report.run || {};
  const facts = element("dl", { class: "run" });
  for (const [label, key, code] of [["command line", "command_line", true], ["shard", "shard"], ["program", "program"],
    ["module version record", "module_version"], ["module", "module", true], ["module SHA-256", "module_sha256", true],
    ["variable map", "map", true], ["qvsim version", "qvsim_version"], ["started (UTC)", "started"], ["host", "host"]]) {
    if (!run[key]) continue;
    facts.append(element("dt", {}, label), element("dd", { "data-key": key }, code ? element("code", {}, run[key]) : run[key]));
  }
  if (facts.children.length) body.append(facts);
  body.append(element("p", { class: "totals" },
    report.scenarios.length + " scenario" + (report.scenarios.length === 1 ? "" : "s") + ": " +
    Object.entries(counts).map(([k, n]) => n + " " + k.toLowerCase()).join(", ")));

  // ---- every failure first, each a link to its scenario and time ------------
  // (Halted, interrupted and checked-nothing scenarios too: nothing that is
  // not a pass waits further down the page.)
  window.qvReport.goTo = goTo;
  const problems = [];
  report.scenarios.forEach((s, i) => {
    for (const f of s.failures) problems.push({ i, chart: f.chart || 0, t: f.t, head: f.place, text: " " + f.message + " (t = " + f.t + " s)" });
    if (s.class !== "passed" && s.class !== "failed")
      problems.push({ i, chart: s.charts.length - 1, t: null, head: s.result + " " + s.path, text: s.note ? ": " + s.note : "" });
  });
  if (problems.length) {
    const list = element("ol", { class: "failures" });
    for (const p of problems) {
      const a = element("a", { href: "#scenario-" + p.i, class: "goto" }, element("code", {}, p.head), p.text);
      a.addEventListener("click", (e) => { e.preventDefault(); goTo(p.i, p.chart, p.t); });
      list.append(element("li", {}, a));
    }
    const failed = problems.filter((p) => p.t != null).length, stopped = problems.length - failed;
    const heading = [failed ? failed + (failed === 1 ? " failed expectation" : " failed expectations") : "",
      stopped ? stopped + (stopped === 1 ? " scenario" : " scenarios") + " halted, interrupted or checking nothing" : ""];
    body.append(element("section", { id: "failures", class: "failures" },
      element("h2", {}, heading.filter(Boolean).join("; ")), list));
  }
  body.append(element("p", { class: "help" },
    "Charts: drag to zoom, mouse wheel to zoom at the cursor, Shift and wheel to pan, double-click to see the whole run."));
  const table = element("table", { class: "summary" });
  table.append(element("thead", {}, element("tr", {}, ...["scenario", "result", "expectations", "failures",
    "simulated time", "cycles", "error reports"].map((h) => element("th", {}, h)))));
  const tbody = element("tbody");
  report.scenarios.forEach((s, i) => {
    const errors = s.errors.map((e) => "error " + e.number + " ×" + e.count).join(", ");
    const link = element("a", { href: "#scenario-" + i }, s.path);
    link.addEventListener("click", (e) => { e.preventDefault(); goTo(i, 0, null); });  // a folded one opens
    tbody.append(element("tr", { class: s.class },
      element("td", {}, link),
      element("td", {}, element("span", { class: "result " + s.class }, s.result)),
      element("td", { class: "n" }, String(s.expectations)),
      element("td", { class: "n" }, String(s.failed)),
      element("td", { class: "n" }, s.simulated),
      element("td", { class: "n" }, String(s.cycles)),
      element("td", {}, errors)));
  });
  table.append(tbody);
  body.append(table);

  // ---- one section per scenario ---------------------------------------------
  // Each scenario folds; when something did not pass, the passing ones start folded.
  const foldPassing = report.scenarios.some((s) => s.class !== "passed");
  report.scenarios.forEach((s, i) => {
    const section = element("section", { id: "scenario-" + i, class: "scenario " + s.class });
    const details = element("details", foldPassing && s.class === "passed" ? {} : { open: "" });
    details.append(element("summary", {}, element("h2", {}, element("span", { class: "result " + s.class }, s.result), " " + s.path)));
    section.append(details);
    const facts = s.expectations + " expectations, " + s.failed + " failed, " + s.cycles + " cycles, " +
      s.simulated + " simulated";
    details.append(element("p", { class: "facts" }, facts));
    if (s.note) details.append(element("p", { class: "note " + s.class }, s.note));
    if (s.failures.length) {
      const list = element("ul", { class: "failures" });
      for (const f of s.failures) {
        const a = element("a", { href: "#scenario-" + i, class: "goto" }, element("code", {}, f.place), " " + f.message + " (t = " + f.t + " s)");
        a.addEventListener("click", (e) => { e.preventDefault(); goTo(i, f.chart || 0, f.t); });
        list.append(element("li", {}, a));
      }
      details.append(list);
    }
    body.append(section);
    const entry = { path: s.path, result: s.result, charts: [], section, details };
    window.qvReport.scenarios.push(entry);
    for (const chart of s.charts) entry.charts.push(drawChart(details, s, chart, s.charts.length > 1));
    // A folded chart was drawn at its smallest: full width once it is seen.
    details.addEventListener("toggle", () => { if (details.open) for (const c of entry.charts) c.fit(); });
  });

  // Opens scenario i, shows it, and zooms its chart to time t (s) when given.
  function goTo(i, chart, t) {
    const entry = window.qvReport.scenarios[i];
    entry.details.open = true;
    for (const c of entry.charts) c.fit();
    const c = entry.charts[Math.max(0, Math.min(chart, entry.charts.length - 1))];
    if (c && t != null) c.zoomTo(t);
    entry.section.scrollIntoView({ block: "start" });
  }

  // ---- charts ---------------------------------------------------------------
  function drawChart(section, scenario, chart, titled) {
    const box = element("div", { class: "chart" });
    if (titled) box.append(element("h3", {}, chart.title));
    section.append(box);
    const signals = scenario.signals;
    const times = chart.data[0];
    const markers = chart.markers;
    const result = { title: chart.title, lanes: [], series: 0, points: 0, markers: markers.length, fit: () => {}, zoomTo: () => {} };
    if (!signals.length && !markers.length) return result;

    // The whole run's time, markers before the first cycle included.
    let t0 = times.length ? times[0] : 0, t1 = times.length ? times[times.length - 1] : 0;
    for (const m of markers) { t0 = Math.min(t0, m.t); t1 = Math.max(t1, m.t); }
    if (t1 <= t0) t1 = t0 + 1;
    const group = { lanes: [], busy: false, full: [t0, t1] };

    function setX(min, max) {
      const span = Math.min(max - min, t1 - t0);
      if (min < t0) { min = t0; max = t0 + span; }
      if (max > t1) { max = t1; min = t1 - span; }
      for (const u of group.lanes) u.setScale("x", { min, max });
    }
    // Zoom and pan with the wheel; drag-zoom and double-click are the library's.
    const wheel = {
      hooks: {
        ready: (u) => u.over.addEventListener("wheel", (e) => {
          e.preventDefault();
          const { min, max } = u.scales.x;
          const span = max - min;
          if (e.shiftKey) {
            const d = span * 0.15 * Math.sign(e.deltaY || e.deltaX);
            setX(min + d, max + d);
          } else {
            const at = u.posToVal(e.offsetX, "x");
            const f = e.deltaY < 0 ? 0.75 : 1 / 0.75;
            setX(at - (at - min) * f, at + (max - at) * f);
          }
        }, { passive: false }),
        setScale: (u, key) => {
          if (key !== "x" || group.busy) return;
          group.busy = true;
          for (const o of group.lanes) if (o !== u) o.setScale("x", { min: u.scales.x.min, max: u.scales.x.max });
          group.busy = false;
        },
      },
    };

    // Every lane spans the whole run, so that all of them zoom out alike.
    function padded(columns) {
      const x = times.slice(), cols = columns.map((c) => c.slice());
      if (!x.length || x[0] > t0) { x.unshift(t0); cols.forEach((c) => c.unshift(null)); }
      if (x[x.length - 1] < t1) { x.push(t1); cols.forEach((c) => c.push(null)); }
      return [x, ...cols];
    }

    const width = () => Math.max(400, box.clientWidth - 4);
    const xAxis = (last) => ({
      scale: "x",
      label: last ? "simulated time, s" : undefined,
      size: last ? 50 : 10,
      values: last ? undefined : (u, splits) => splits.map(() => ""),
    });
    const syncKey = "scenario-" + section.id + "-" + result.title;
    const common = (height, last) => ({
      width: width(), height, plugins: [wheel], cursor: { sync: { key: syncKey }, drag: { x: true, y: false } },
      legend: { live: true }, scales: { x: { time: false } }, axes: [xAxis(last)],
    });

    // Lanes: one per BOOL or BYTE signal; one per unit for the others, each
    // on its own value axis; the markers last. Every value is drawn as steps:
    // a sample holds from its cycle's end to the next (a REAL that jumps is
    // not a ramp).
    const lanes = [];
    const byUnit = new Map();
    signals.forEach((sig, k) => {
      if (stepTypes.has(sig.type)) lanes.push({ step: true, members: [k] });
      else {
        const key = sig.unit || sig.type;
        if (!byUnit.has(key)) { byUnit.set(key, { step: false, unit: sig.unit, members: [] }); lanes.push(byUnit.get(key)); }
        byUnit.get(key).members.push(k);
      }
    });
    const hasMarkers = markers.length > 0;
    lanes.forEach((lane, n) => {
      const last = !hasMarkers && n === lanes.length - 1;
      const opts = common(lane.step ? 90 : 220, last);
      opts.series = [{ label: "t", value: (u, v) => v == null ? "–" : v + " s" }];
      for (const k of lane.members) {
        const sig = signals[k];
        opts.series.push({
          label: sig.name, stroke: colours[k % colours.length], width: 1.5, spanGaps: true,
          paths: uPlot.paths.stepped({ align: 1 }),
          points: { show: false },
          value: (u, v) => formatted(sig, v),
        });
      }
      const first = signals[lane.members[0]];
      const yAxis = { scale: "y", size: 80, label: lane.step ? first.type : (lane.unit || first.type) };
      if (first.type === "BOOL") {
        opts.scales.y = { range: [-0.15, 1.15] };
        yAxis.splits = () => [0, 1];
        yAxis.values = (u, splits) => splits.map((v) => (v ? "TRUE" : "FALSE"));
      } else if (first.type === "BYTE") {
        // Ticks at the values that occur (a constant byte: one tick), or,
        // when there are many, at 0 and the bit values.
        const seen = [...new Set(chart.data[lane.members[0] + 1].filter((v) => v != null))].sort((a, b) => a - b);
        const lo = seen.length ? seen[0] : 0, hi = seen.length ? seen[seen.length - 1] : 1;
        const ticks = seen.length && seen.length <= 8 ? seen : [0, 1, 2, 4, 8, 16, 32, 64, 128].filter((v) => v >= lo && v <= hi);
        opts.scales.y = { range: () => (hi > lo ? [lo - (hi - lo) * 0.1, hi + (hi - lo) * 0.1] : [lo - 1, lo + 1]) };
        yAxis.splits = () => ticks;
        yAxis.values = (u, splits) => splits.map((v) => byteText(v));
      }
      opts.axes.push(yAxis);
      const data = padded(lane.members.map((k) => chart.data[k + 1]));
      const el = element("div", { class: "lane", "data-draw": "steps" });
      box.append(el);
      const u = new uPlot(opts, data, el);
      group.lanes.push(u);
      result.lanes.push(u);
      result.series += lane.members.length;
    });
    // Rows drawn: every time at which some signal has a value.
    result.points = times.filter((t, j) => chart.data.slice(1).some((c) => c[j] != null)).length;

    if (hasMarkers) {
      // One column per time that has marks: of the checks there the worst is
      // drawn (a failure over a pass), of the echo and notes a note over an
      // echo, and the failed kind is drawn last, on top of everything; the
      // legend lists every mark at the cursor's time.
      const kinds = [
        { kind: "pass", label: "expectation met", y: 2, colour: "#2e7d32", size: 7 },
        { kind: "echo", label: "echo", y: 1, colour: "#546e7a", size: 7 },
        { kind: "note", label: "note", y: 1, colour: "#ef6c00", size: 9 },
        { kind: "fail", label: "expectation failed", y: 2, colour: "#d50000", size: 13 },
      ];
      const beats = { pass: "fail", echo: "note" };
      const groups = new Map();
      for (const m of markers) {
        if (!groups.has(m.t)) groups.set(m.t, []);
        groups.get(m.t).push(m);
      }
      const instants = [...groups.keys()].sort((a, b) => a - b);
      // The lane spans the run as the others do, without a second column at a time that has marks.
      const x = instants.slice(), at = instants.map((t) => groups.get(t));
      if (x[0] > t0) { x.unshift(t0); at.unshift(null); }
      if (x[x.length - 1] < t1) { x.push(t1); at.push(null); }
      const opts = common(150, true);
      opts.series = [{ label: "t", value: (u, v) => v == null ? "–" : v + " s" }];
      const columns = [];
      for (const k of kinds) {
        opts.series.push({
          label: k.label, stroke: k.colour, fill: k.colour, paths: () => null,
          points: { show: true, size: k.size, stroke: k.colour, fill: k.colour },
          value: (u, v, si, idx) => (idx == null || !at[idx] ? "" :
            at[idx].filter((m) => m.kind === k.kind).map((m) => m.place + " " + m.text).join("; ")),
        });
        columns.push(at.map((ms) => (ms && ms.some((m) => m.kind === k.kind) &&
          !(beats[k.kind] && ms.some((m) => m.kind === beats[k.kind])) ? k.y : null)));
      }
      opts.scales.y = { range: [0.4, 2.6] };
      opts.axes.push({ scale: "y", size: 80, label: "events", font: "11px system-ui, sans-serif", splits: () => [1, 2],
        values: (u, splits) => splits.map((v) => (v === 2 ? "checks" : "echo, note")) });
      const el = element("div", { class: "lane markers" });
      box.append(el);
      const u = new uPlot(opts, [x, ...columns], el);
      group.lanes.push(u);
      result.lanes.push(u);
      result.markerLane = u;
      result.marksAt = at;  // per column of the lane, the marks at its time
    }
    result.fit = () => { for (const u of group.lanes) if (u.width !== width()) u.setSize({ width: width(), height: u.height }); };
    result.zoomTo = (t) => {
      const w = Math.max((t1 - t0) / 50, 0.5);
      setX(t - w, t + w);
    };
    window.addEventListener("resize", () => { for (const u of group.lanes) u.setSize({ width: width(), height: u.height }); });
    return result;
  }
})();
