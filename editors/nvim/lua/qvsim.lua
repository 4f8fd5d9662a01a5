-- qvsim in Neovim 0.7 (Debian 12's) and later: scenario files (.qvs) get
-- the file type "qvs"; the language server `qvsim lsp` through Neovim's
-- built-in client (mistakes as you type, completion, hover, definition,
-- symbols, references); and, when nvim-dap is installed, the debug adapter
-- `qvsim dap`.
--
--   vim.opt.runtimepath:append("/path/to/qv32code/editors/nvim")
--   require("qvsim").setup({ qvsim = "build/release/bin/qvsim" })
--
-- Options: qvsim (the command; default "qvsim" on the PATH, a relative
-- path is taken from the folder Neovim was started in), module and map
-- (paths; by default qvsim finds them as qvsim run does), and requirements
-- (the list "# verifies:" tags are completed from; by default a
-- requirements.csv in the root folder or beside the scenario).
local M = {}

local clients = {}  -- a language server per root folder

-- The server's initializationOptions: only what the user set.
local function init_options(opts)
  local o = {}
  for _, key in ipairs({ "qvsim", "module", "map", "requirements" }) do  -- as the server reads them
    if opts[key] then o[key] = opts[key] end
  end
  return o
end

-- Starts the language server for the buffer's root (once) and attaches it.
function M.attach(bufnr, opts)
  local root = opts.root or vim.fn.getcwd()
  local id = clients[root]
  if not id or not vim.lsp.get_client_by_id(id) then
    id = vim.lsp.start_client({
      name = "qvsim",
      cmd = { opts.qvsim or "qvsim", "lsp" },
      cmd_cwd = root,
      root_dir = root,
      init_options = init_options(opts),
    })
    if not id then return nil end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(bufnr, id)
  vim.bo[bufnr].omnifunc = "v:lua.vim.lsp.omnifunc"  -- completion with CTRL-X CTRL-O
  return id
end

function M.setup(opts)
  opts = opts or {}
  -- Neovim 0.7 reads vim.filetype.add only with Lua file-type detection on
  -- (later versions ignore the flag).
  vim.g.do_filetype_lua = 1
  vim.filetype.add({ extension = { qvs = "qvs" } })
  local group = vim.api.nvim_create_augroup("qvsim", { clear = true })
  vim.api.nvim_create_autocmd("FileType", {
    group = group,
    pattern = "qvs",
    callback = function(args) M.attach(args.buf, opts) end,
  })
  local has_dap, dap = pcall(require, "dap")
  if has_dap then
    dap.adapters.qvsim = { type = "executable", command = opts.qvsim or "qvsim", args = { "dap" } }
    dap.configurations.qvs = {
      { type = "qvsim", request = "launch", name = "Debug scenario", program = "${file}", stopOnEntry = true },
    }
  end
end

return M
