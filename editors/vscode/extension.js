// The qvsim extension for VS Code: scenario files (.qvs) checked by the
// qvsim language server, and debugged with the qvsim debug adapter.
const vscode = require('vscode');
const { startClient } = require('./lib/language_client');
const { registerDebugger } = require('./lib/debugger');

let client;

// A change of a qvsim setting starts the server again with it.
async function restartClient() {
  const old = client;
  client = undefined;
  if (old) await old.stop();
  client = await startClient();
}

async function activate(context) {
  registerDebugger(context);
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration((e) => {
    if (e.affectsConfiguration('qvsim'))
      restartClient().catch((err) => vscode.window.showErrorMessage(`qvsim: ${err.message}`));
  }));
  client = await startClient();
}

async function deactivate() {
  if (client) await client.stop();
}

module.exports = { activate, deactivate };
