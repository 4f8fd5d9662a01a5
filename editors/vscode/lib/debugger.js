// The qvsim debugger: `qvsim dap` as the adapter of the qvsim debug type,
// and launch configurations completed from the settings.
const vscode = require('vscode');
const { readSettings, findProgram, moduleAndMap, missingProgramMessage } = require('./settings');

function folderUri(folder) {
  return folder ? folder.uri : undefined;
}

const adapterFactory = {
  createDebugAdapterDescriptor(session) {
    const settings = readSettings(folderUri(session.workspaceFolder));
    if (!findProgram(settings.program)) throw new Error(missingProgramMessage(settings));
    return new vscode.DebugAdapterExecutable(settings.program, ['dap'], settings.folder ? { cwd: settings.folder } : {});
  },
};

const configurationProvider = {
  // F5 without a launch.json debugs the scenario in the editor; every
  // configuration gets the module and map of the settings unless it names
  // its own.
  resolveDebugConfiguration(folder, config) {
    if (!config.type && !config.request && !config.name) {
      const editor = vscode.window.activeTextEditor;
      if (!editor || editor.document.languageId !== 'qvs') {
        vscode.window.showInformationMessage('qvsim: open a scenario (.qvs) to debug it, or add a qvsim launch configuration');
        return undefined;
      }
      config = { type: 'qvsim', request: 'launch', name: 'Debug the open scenario', program: '${file}', stopOnEntry: true };
    }
    return { ...config, ...moduleAndMap(readSettings(folderUri(folder)), config) };
  },
};

function registerDebugger(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('qvsim', adapterFactory),
    vscode.debug.registerDebugConfigurationProvider('qvsim', configurationProvider));
}

module.exports = { registerDebugger, adapterFactory, configurationProvider };
