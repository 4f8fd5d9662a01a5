// Opens a qvsim HTML report with coverage in Debian's chromium, headless,
// and checks its coverage section as a person sees it: below the page's
// summary, a block per instance, the given lines in it, text large and dark
// enough to read, and no console error. Saves a screenshot of the section.
//
// node open_coverage.mjs REPORT.html SHOT.png INSTANCES TEXT...
import { openOffline } from "./offline_page.mjs";

const [report, shot, instances, ...texts] = process.argv.slice(2);
const problems = [];
const fail = (text) => problems.push(text);

const { browser, page } = await openOffline(report, fail);
try {
  const seen = await page.evaluate(() => {
    const section = document.querySelector("section#coverage");
    if (!section) return null;
    const table = document.querySelector("table.summary");
    const box = section.getBoundingClientRect();
    const item = section.querySelector("ul.decisions li li") || section.querySelector("li") || section;
    const style = getComputedStyle(item);
    const rgb = style.color.match(/\d+/g).map(Number);
    return {
      drawn: !!window.qvReport,
      below: !!table && (table.compareDocumentPosition(section) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0 &&
        table.getBoundingClientRect().bottom <= box.top,
      width: box.width, height: box.height,
      instances: section.querySelectorAll("details.instance").length,
      text: section.innerText,
      fontPx: parseFloat(style.fontSize),
      luminance: (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255,
    };
  });
  if (!seen) throw new Error("the page has no coverage section");
  if (!seen.drawn) fail("the page's own report was not drawn");
  if (!seen.below) fail("the coverage section is not below the summary table");
  if (seen.width < 600 || seen.height < 100) fail(`the section is ${seen.width} x ${seen.height} px`);
  if (seen.instances !== Number(instances)) fail(`${seen.instances} instance blocks, expected ${instances}`);
  if (seen.fontPx < 12) fail(`its text is ${seen.fontPx} px`);
  if (seen.luminance > 0.35) fail(`its text is too light to read (luminance ${seen.luminance})`);
  for (const t of texts) if (!seen.text.includes(t)) fail(`the section does not say: ${t}`);
  const section = await page.$("section#coverage");
  await section.screenshot({ path: shot });
} finally {
  await browser.close();
}
if (problems.length) {
  console.error(problems.join("\n"));
  process.exit(1);
}
console.log("coverage section checked");
