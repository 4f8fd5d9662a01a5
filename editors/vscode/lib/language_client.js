// The language client: `qvsim lsp` over standard input and output for the
// scenario files of the workspace, with the module, map and requirements
// list of the settings.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const { readSettings, findProgram, moduleAndMap, missingProgramMessage } = require('./settings');

// How the server is started: `qvsim lsp` and nothing more (a transport
// named here would add --stdio to the arguments), in the workspace folder.
function serverOptions(settings) {
  const options = settings.folder ? { cwd: settings.folder } : {};
  return { command: settings.program, args: ['lsp'], options };
}

function clientOptions(settings) {
  return {
    documentSelector: [{ scheme: 'file', language: 'qvs' }],
    initializationOptions: { ...moduleAndMap(settings), ...(settings.requirements ? { requirements: settings.requirements } : {}) },
    synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/*.{qvs,csv,vars}') },
  };
}

// Starts the client for the first workspace folder; undefined, with the
// reason shown, when qvsim cannot be found.
async function startClient() {
  const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
  const settings = readSettings(folder && folder.uri);
  if (!findProgram(settings.program)) {
    vscode.window.showErrorMessage(missingProgramMessage(settings));
    return undefined;
  }
  const client = new LanguageClient('qvsim', 'qvsim language server', serverOptions(settings), clientOptions(settings));
  try {
    await client.start();
  } catch (e) {
    vscode.window.showErrorMessage(`qvsim: the language server (${settings.program} lsp) did not start: ${e.message}`);
    return undefined;
  }
  return client;
}

module.exports = { startClient, serverOptions, clientOptions };
