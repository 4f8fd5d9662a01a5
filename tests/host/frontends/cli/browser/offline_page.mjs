// Opens a qvsim HTML report in Debian's chromium, headless, as a person
// would: from a file, offline. Every console error or warning, page error
// and request for anything but the page itself goes to fail. The caller
// closes the browser when done.
import puppeteer from "puppeteer-core";
import path from "node:path";
import { pathToFileURL } from "node:url";

export async function openOffline(report, fail) {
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
    return { browser, page };
  } catch (e) {
    await browser.close();
    throw e;
  }
}
