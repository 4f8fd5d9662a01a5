// Opens a qvsim HTML report in Debian's chromium, headless, and checks its
// requirements section as a person sees it: under the summary table, one
// row per requirement with the verdict expected, and each verifying check a
// link that lands on its scenario's section.
//
// node open_requirements.mjs REPORT.html ID=VERDICT... (every other row: verified)
import { openOffline } from "./offline_page.mjs";

const [report, ...expected] = process.argv.slice(2);
const wanted = Object.fromEntries(expected.map((e) => e.split("=")));
const problems = [];
const fail = (text) => problems.push(text);

const { browser, page } = await openOffline(report, fail);
try {
  const seen = await page.evaluate(() => {
    const section = document.getElementById("requirements"), summary = document.querySelector("table.summary");
    if (!section) return null;
    return {
      under: !!summary && summary.nextElementSibling === section,
      visible: section.getBoundingClientRect().height > 0,
      rows: [...section.querySelectorAll("tbody tr")].map((tr) => ({
        id: tr.cells[0].textContent, title: tr.cells[1].textContent, verdict: tr.cells[2].querySelector(".result").textContent,
        links: [...tr.querySelectorAll("a")].map((a) => a.getAttribute("href")),
      })),
    };
  });
  if (!seen) throw new Error("the report has no requirements section");
  if (!seen.under) fail("the requirements section is not under the summary table");
  if (!seen.visible) fail("the requirements section is not shown");
  for (const id of Object.keys(wanted))
    if (!seen.rows.some((r) => r.id === id)) fail(`no row for ${id}`);
  for (const r of seen.rows) {
    const verdict = wanted[r.id] || "verified";
    if (r.verdict !== verdict) fail(`${r.id} is shown ${r.verdict}, not ${verdict}`);
    if (!r.title) fail(`${r.id} has no title`);
    if (verdict === "verified" && !r.links.length) fail(`${r.id} is verified by no linked check`);
  }
  // A check's link lands on its scenario.
  const link = seen.rows.find((r) => r.links.length)?.links[0];
  if (link) {
    await page.click(`#requirements a[href="${link}"]`);
    await new Promise((r) => setTimeout(r, 100));
    const top = await page.evaluate((id) => document.getElementById(id)?.getBoundingClientRect().top, link.slice(1));
    if (top === undefined || Math.abs(top) > 2) fail(`the link ${link} does not land on its scenario (top ${top})`);
  }
} finally {
  await browser.close();
}
if (problems.length) {
  console.error(problems.join("\n"));
  process.exit(1);
}
console.log("the requirements section shows what the run verified");
