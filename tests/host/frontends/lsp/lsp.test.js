// qvsim lsp driven by the protocol's own client libraries
// (vscode-languageserver-protocol over vscode-jsonrpc), under mocha:
// initialize, didOpen and didChange with their diagnostics against qvsim
// run's messages, completion, hover (of requirement tags too), definition, symbols, references,
// shutdown and exit; and hostile bytes on the wire.
//
//   QVSIM=path/to/qvsim SCENARIOS=scenarios BROKEN=broken mocha lsp.test.js
const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL, fileURLToPath } = require("node:url");
const rpc = require("vscode-jsonrpc/node");
const lsp = require("vscode-languageserver-protocol");

const QVSIM = process.env.QVSIM;
const SCENARIOS = path.resolve(process.env.SCENARIOS);
const BROKEN = path.resolve(process.env.BROKEN);
const uri = (file) => pathToFileURL(file).href;

// A server and a client connection to it; diagnostics kept as they come.
function startServer(rootPath) {
  const proc = spawn(QVSIM, ["lsp"], { stdio: ["pipe", "pipe", "inherit"] });
  const conn = rpc.createMessageConnection(new rpc.StreamMessageReader(proc.stdout), new rpc.StreamMessageWriter(proc.stdin));
  const published = new Map();
  const waiting = [];
  conn.onNotification(lsp.PublishDiagnosticsNotification.type, (p) => {
    published.set(p.uri, p.diagnostics);
    for (const w of waiting.splice(0)) (w.uri === p.uri ? w.resolve : (x) => waiting.push(w))(p.diagnostics);
  });
  conn.listen();
  const exited = new Promise((resolve) => proc.on("exit", (code) => resolve(code)));
  const server = {
    proc, conn, published, exited,
    // The next diagnostics published for a URI, after what runs in send().
    async diagnostics(u, send) {
      const next = new Promise((resolve) => waiting.push({ uri: u, resolve }));
      await send();
      return next;
    },
    open(file, text = fs.readFileSync(file, "utf8")) {
      return server.diagnostics(uri(file), () =>
        conn.sendNotification(lsp.DidOpenTextDocumentNotification.type,
          { textDocument: { uri: uri(file), languageId: "qvs", version: 1, text } }));
    },
    change(file, text, version = 2) {
      return server.diagnostics(uri(file), () =>
        conn.sendNotification(lsp.DidChangeTextDocumentNotification.type,
          { textDocument: { uri: uri(file), version }, contentChanges: [{ text }] }));
    },
    at: (file, line, character) => ({ textDocument: { uri: uri(file) }, position: { line, character } }),
  };
  return conn.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: rootPath ? uri(rootPath) : null, capabilities: {},
  }).then((result) => {
    conn.sendNotification(lsp.InitializedNotification.type, {});
    server.capabilities = result.capabilities;
    return server;
  });
}

async function stop(server) {
  await server.conn.sendRequest(lsp.ShutdownRequest.type);
  server.conn.sendNotification(lsp.ExitNotification.type);
  const code = await server.exited;
  server.conn.dispose();
  return code;
}

// What qvsim run says of a file: its lines on standard error.
function runMistakes(file) {
  const r = spawnSync(QVSIM, ["run", file], { encoding: "utf8" });
  assert.equal(r.status, 2, r.stderr);
  return r.stderr.trim().split("\n");
}

// A diagnostic as qvsim run prints it: one on an include line is the
// whole line already, the others say file:line first.
const asRun = (file, d) => (d.relatedInformation ? d.message : `${file}:${d.range.start.line + 1}: ${d.message}`);

const brokenFiles = fs.readdirSync(BROKEN).filter((f) => f.endsWith(".qvs")).map((f) => path.join(BROKEN, f));

describe("qvsim lsp with the protocol client", function () {
  let server;
  beforeEach(async () => { server = await startServer(SCENARIOS); });
  afterEach(async () => { if (server) await stop(server).catch(() => {}); server = null; });

  it("gives every broken scenario's mistakes as qvsim run words them, each on its line", async () => {
    assert.ok(brokenFiles.length >= 5);
    for (const file of brokenFiles) {
      const expected = runMistakes(file);
      const diagnostics = await server.open(file);
      await server.conn.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri: uri(file) } });  // after every publish
      const got = diagnostics.map((d) => asRun(file, d));
      // An included file's mistakes are published for that file as well.
      for (const [u, list] of server.published)
        if (u !== uri(file)) for (const d of list) got.push(asRun(fileURLToPath(u), d));
      assert.deepEqual(got.sort(), [...new Set(expected)].concat(expected.filter((e) => e.includes(", included from "))).sort(), file);
      server.published.clear();
      for (const d of diagnostics) {
        const line = fs.readFileSync(file, "utf8").split("\n")[d.range.start.line];
        assert.ok(d.range.end.character > d.range.start.character && d.range.end.character <= line.length, JSON.stringify(d));
      }
    }
  });

  it("ranges a mistake on its word, and the include line's on the included path", async () => {
    const unknown = await server.open(path.join(BROKEN, "unknown_name.qvs"));
    assert.deepEqual(unknown[0].range, { start: { line: 1, character: 4 }, end: { line: 1, character: 9 } });  // RAW_6
    const cycles = await server.open(path.join(BROKEN, "not_whole_cycles.qvs"));
    assert.deepEqual(cycles.map((d) => [d.range.start.line, d.range.start.character, d.range.end.character]),
      [[2, 4, 8], [4, 30, 34]]);  // 50ms; 7.9s
    const include = await server.open(path.join(BROKEN, "include_mistake.qvs"));
    assert.equal(include.length, 1);
    assert.deepEqual(include[0].range, { start: { line: 2, character: 8 }, end: { line: 2, character: 27 } });
    assert.equal(include[0].relatedInformation[0].location.uri, uri(path.join(BROKEN, "parts", "bad_point.qvs")));
    assert.equal(include[0].relatedInformation[0].location.range.start.line, 3);
  });

  it("reads the editor's unsaved text, of the document and of an open included file", async () => {
    const main = path.join(BROKEN, "include_mistake.qvs"), part = path.join(BROKEN, "parts", "bad_point.qvs");
    assert.equal((await server.open(main)).length, 1);
    const fixedPart = fs.readFileSync(part, "utf8").replace("STATUSS", "STATUS");
    await server.diagnostics(uri(main), () => server.open(part, fixedPart));
    assert.deepEqual(server.published.get(uri(main)), []);
    const reopened = await server.diagnostics(uri(main), () =>
      server.conn.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri: uri(part) } }));
    assert.equal(reopened.length, 1, "closed unsaved: the file on disk is read again");
    const broken = await server.change(main, "set RAW_06 = 2234\nrun 150ms\n");
    assert.deepEqual(broken.map((d) => d.message),
      ["run 150ms is not a whole number of cycles at a period of 100ms; write 100ms (1 cycle) or 200ms (2 cycles)"]);
    assert.deepEqual(await server.change(main, "set RAW_06 = 2234\nrun 200ms\n", 3), []);
  });

  it("completes set with exactly the host variables, force by force point, and a status byte's values", async () => {
    const vars = JSON.parse(spawnSync(QVSIM, ["vars", "--json"], { encoding: "utf8" }).stdout).variables;
    const file = path.join(SCENARIOS, "new.qvs");
    await server.open(file, "set \nforce \nexpect OO2_1.STATUS == \nrun \n");
    const labels = async (line, character) =>
      (await server.conn.sendRequest(lsp.CompletionRequest.type, server.at(file, line, character))).items.map((i) => i.label);
    assert.deepEqual((await labels(0, 4)).sort(), vars.filter((v) => v.role === "host").map((v) => v.name).sort());
    const forced = await labels(1, 6);
    assert.ok(forced.includes("AI_01.VALUE_SEL") && forced.includes("OO2_1.TON_FAULT.Q") && forced.includes("RAW_06"));
    assert.ok(!forced.includes("AI_01.VALUE") && !forced.includes("OO2_1.TON_FAULT.PT"));
    assert.ok((await labels(2, 23)).includes("16#08"));
    assert.deepEqual((await labels(3, 4)).slice(0, 3), ["100ms", "200ms", "500ms"]);
    const set = (await server.conn.sendRequest(lsp.CompletionRequest.type, server.at(file, 0, 4))).items.find((i) => i.label === "RAW_06");
    assert.equal(set.detail, "UINT host counts");
    const resolved = await server.conn.sendRequest(lsp.CompletionResolveRequest.type, set);
    assert.match(resolved.documentation.value, /^\*\*RAW_06\*\* `UINT` host/);
    assert.match(resolved.documentation.value, /force: forced before every cycle/);
  });

  it("hovers a status value with its bits, a name with its role and force point, a duration in cycles and ticks", async () => {
    const file = path.join(SCENARIOS, "new.qvs");
    await server.open(file, "expect OO2_1.STATUS == 16#0C\nhold OO2_1.VALID_INT == TRUE for 1s\n");
    const hover = async (line, character) =>
      (await server.conn.sendRequest(lsp.HoverRequest.type, server.at(file, line, character))).contents.value;
    const status = await hover(0, 25);
    assert.match(status, /16#04 a channel is not valid; 16#08 discrepancy at or above DIFF_MAX for DIFF_TIME/);
    assert.match(await hover(0, 10), /BYTE.*result/s);
    assert.match(await hover(1, 8), /forced at its element's Exit/);
    assert.match(await hover(1, 34), /10 cycles at 100ms; 1193182 ticks/);
  });

  it("completes a requirement tag from the workspace's list and hovers an id with its title and places", async () => {
    const file = path.join(SCENARIOS, "new.qvs");
    const diagnostics = await server.open(file, "# verifies: X-NEW\nexpect MED_1.VALID == TRUE  # verifies: SR-MED-01, \n");
    // While the next id is still to come, the reader's own words say so.
    assert.deepEqual(diagnostics.map((d) => [d.range.start.line, d.message]), [[1, "an empty requirement id between commas in '# verifies:'"]]);
    const completion = await server.conn.sendRequest(lsp.CompletionRequest.type, server.at(file, 1, 51));
    const labels = completion.items.map((i) => i.label);
    assert.equal(labels[0], "SR-AI-01");
    assert.ok(labels.includes("SR-RT-01") && labels.includes("X-NEW") && !labels.includes("SR-MED-01"), labels.join(" "));
    assert.ok(server.capabilities.completionProvider.triggerCharacters.includes(":"));
    const hover = await server.conn.sendRequest(lsp.HoverRequest.type, server.at(file, 1, 44));
    assert.match(hover.contents.value, /^\*\*SR-MED-01\*\*: A median group excludes a channel/);
    assert.match(hover.contents.value, /median_exclusion\.qvs:25 \(the whole file\)/);
    assert.deepEqual(hover.range, { start: { line: 1, character: 40 }, end: { line: 1, character: 49 } });
  });

  it("goes to an included file, a played table's file and a restore's snapshot", async () => {
    const main = path.join(BROKEN, "include_mistake.qvs");
    await server.open(main);
    const to = await server.conn.sendRequest(lsp.DefinitionRequest.type, server.at(main, 2, 12));
    assert.equal(to.uri, uri(path.join(BROKEN, "parts", "bad_point.qvs")));
    assert.equal(to.range.start.line, 0);
    const file = path.join(SCENARIOS, "new.qvs");
    await server.open(file, "snapshot armed\nrun 1s\nrestore armed\n");
    const snap = await server.conn.sendRequest(lsp.DefinitionRequest.type, server.at(file, 2, 10));
    assert.deepEqual(snap, { uri: uri(file), range: { start: { line: 0, character: 9 }, end: { line: 0, character: 14 } } });
  });

  it("lists snapshots, includes and repeat blocks as symbols, and finds a name's references in the workspace", async () => {
    const file = path.join(SCENARIOS, "new.qvs");
    await server.open(file, "snapshot a\nrepeat 3\n  include parts/calibration_point.qvs RAW=745\nend\nset RAW_06 = 1\n");
    const symbols = await server.conn.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri: uri(file) } });
    assert.deepEqual(symbols.map((s) => [s.name, s.range.start.line, s.range.end.line, s.children.map((c) => c.name)]),
      [["a", 0, 0, []], ["repeat 3", 1, 3, ["parts/calibration_point.qvs"]]]);
    const refs = await server.conn.sendRequest(lsp.ReferencesRequest.type, { ...server.at(file, 4, 6), context: { includeDeclaration: true } });
    const places = refs.map((r) => `${path.basename(fileURLToPath(r.uri))}:${r.range.start.line}`);
    assert.ok(places.includes("new.qvs:4"));
    assert.ok(places.includes("wire_break_recovery.qvs:4"));
    assert.ok(places.includes("calibration_point.qvs:2"));  // set RAW_06 = $RAW, in parts/
    assert.ok(!places.includes("calibration_point.qvs:0"));  // a comment names it: no use
  });

  it("ends with 0 after shutdown and exit, refusing requests in between", async () => {
    assert.equal(await server.conn.sendRequest(lsp.ShutdownRequest.type), null);
    await assert.rejects(server.conn.sendRequest(lsp.HoverRequest.type, server.at("/x.qvs", 0, 0)), { code: -32600 });
    server.conn.sendNotification(lsp.ExitNotification.type);
    assert.equal(await server.exited, 0);
    server = null;
  });
});

// Raw frames, as a broken or hostile client sends them.
describe("qvsim lsp with hostile bytes", function () {
  it("answers each bad message with an error and carries on", async () => {
    const proc = spawn(QVSIM, ["lsp"], { stdio: ["pipe", "pipe", "inherit"] });
    let buffer = "";
    const answers = [];
    proc.stdout.on("data", (chunk) => {
      buffer += chunk.toString("utf8");
      for (let m; (m = buffer.match(/^Content-Length: (\d+)\r\n\r\n/));) {
        const length = Number(m[1]);
        if (Buffer.byteLength(buffer) < m[0].length + length) break;
        answers.push(JSON.parse(buffer.slice(m[0].length, m[0].length + length)));
        buffer = buffer.slice(m[0].length + length);
      }
    });
    const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
    const send = (obj) => proc.stdin.write(frame(typeof obj === "string" ? obj : JSON.stringify(obj)));
    const doc = uri(path.join(SCENARIOS, "new.qvs"));
    send({ jsonrpc: "2.0", id: 1, method: "textDocument/hover", params: {} });  // before initialize
    send({ jsonrpc: "2.0", id: 2, method: "initialize", params: { capabilities: {} } });
    send("{not json");
    send({ jsonrpc: "2.0", id: { a: 1 }, method: "shutdown" });
    send({ jsonrpc: "2.0", method: "textDocument/didOpen", params: { textDocument: { uri: doc, version: 1, text: "set RAW_06 = 1\n" } } });
    send({ jsonrpc: "2.0", id: 3, method: "textDocument/hover", params: { textDocument: { uri: doc }, position: { line: 7, character: 0 } } });
    send({ jsonrpc: "2.0", id: 4, method: "textDocument/completion", params: { textDocument: { uri: doc }, position: { line: 0, character: "x" } } });
    send({ jsonrpc: "2.0", id: 5, method: "workspace/unknownThing", params: {} });
    send({ jsonrpc: "2.0", method: "textDocument/didChange", params: { textDocument: 7 } });  // a notification: no answer
    send({ jsonrpc: "2.0", id: 6, method: "textDocument/hover", params: { textDocument: { uri: doc }, position: { line: 0, character: 99999 } } });
    send({ jsonrpc: "2.0", id: 7, method: "shutdown" });
    send({ jsonrpc: "2.0", method: "exit" });
    const code = await new Promise((resolve) => proc.on("exit", resolve));
    assert.equal(code, 0);
    const byId = (id) => answers.find((a) => JSON.stringify(a.id) === JSON.stringify(id) && "id" in a);
    assert.equal(byId(1).error.code, -32002);
    assert.ok(byId(2).result.capabilities.hoverProvider);
    const nulls = answers.filter((a) => a.id === null).map((a) => a.error.code);
    assert.deepEqual(nulls, [-32700, -32600]);
    assert.equal(byId(3).error.code, -32602);
    assert.match(byId(3).error.message, /line 7 is outside the document \(2 lines\)/);
    assert.equal(byId(4).error.code, -32602);
    assert.equal(byId(5).error.code, -32601);
    assert.equal(byId(6).result, null);  // past the line's end is its end: nothing there
    assert.equal(byId(7).result, null);
    assert.equal(answers.filter((a) => "id" in a).length, 9);
  });
});
