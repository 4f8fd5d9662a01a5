-- Debian's Neovim (0.7) with its built-in LSP client, configured by
-- editors/nvim/ as a user would: every broken scenario is opened, and the
-- diagnostics Neovim holds must read as qvsim run's messages; then
-- completion after "set " must offer exactly the host variables, and after
-- "# verifies: " every id of the requirements list set up; and the debug
-- adapter is configured for nvim-dap.
--
--   QVSIM=qvsim QV_NVIM_CONFIG=editors/nvim BROKEN=broken REQUIREMENTS=list.csv \
--     nvim --headless -n -i NONE -u neovim_lsp.lua
local QVSIM = os.getenv("QVSIM")
local REQUIREMENTS = os.getenv("REQUIREMENTS")

local function fail(why)
  io.stderr:write("neovim_lsp: " .. why .. "\n")
  vim.cmd("cquit 1")
end

vim.opt.runtimepath:prepend(os.getenv("QV_NVIM_CONFIG"))
-- A stand-in for nvim-dap that keeps what it is given (nvim-dap itself is
-- not part of the test).
local dap = { adapters = {}, configurations = {} }
package.loaded["dap"] = dap
require("qvsim").setup({ qvsim = QVSIM, requirements = REQUIREMENTS })

-- The debug adapter's configuration, as the README's block sets it up.
local function check_dap()
  local c = (dap.configurations.qvs or {})[1]
  local adapter = c and dap.adapters[c.type]
  if not adapter or adapter.type ~= "executable" or adapter.command ~= QVSIM or adapter.args[1] ~= "dap" then
    return fail("no executable adapter running qvsim dap for the qvs file type")
  end
  if c.request ~= "launch" or c.program ~= "${file}" then return fail("the configuration does not launch the file") end
  return true
end

-- What qvsim run says of a file, line by line.
local function run_mistakes(file)
  local lines = {}
  local out = io.popen(vim.fn.shellescape(QVSIM) .. " run " .. vim.fn.shellescape(file) .. " 2>&1")
  for line in out:lines() do lines[#lines + 1] = line end
  out:close()
  return lines
end

-- The diagnostics Neovim holds of a file (in it, or in what it includes),
-- as qvsim run prints them.
local function held_mistakes(of)
  local lines = {}
  for _, d in ipairs(vim.diagnostic.get()) do
    local lsp = d.user_data and d.user_data.lsp or {}
    local file = vim.api.nvim_buf_get_name(d.bufnr)
    local line = lsp.relatedInformation and d.message or (file .. ":" .. (d.lnum + 1) .. ": " .. d.message)
    if file == of or line:find(", included from " .. of .. ":", 1, true) then lines[#lines + 1] = line end
  end
  return lines
end

local function same(a, b)
  table.sort(a)
  table.sort(b)
  return vim.deep_equal(a, b), table.concat(a, "\n") .. "\n  against\n" .. table.concat(b, "\n")
end

local function check_diagnostics()
  local files = vim.fn.glob(os.getenv("BROKEN") .. "/*.qvs", false, true)
  if #files < 5 then return fail("no broken scenarios") end
  for _, file in ipairs(files) do
    local expected = run_mistakes(file)
    for _, e in ipairs(vim.deepcopy(expected)) do  -- an included file's: in it and on the include line
      if e:find(", included from ", 1, true) then expected[#expected + 1] = e end
    end
    vim.cmd("edit " .. vim.fn.fnameescape(file))
    if vim.bo.filetype ~= "qvs" then return fail(file .. " has the file type '" .. vim.bo.filetype .. "'") end
    vim.wait(20000, function() return #held_mistakes(file) >= #expected end, 20)
    local ok, shown = same(held_mistakes(file), expected)
    if not ok then return fail("diagnostics of " .. file .. ":\n" .. shown) end
  end
  return #files
end

-- The labels the server offers at the end of a one-line file.
local function completed(text)
  local file = vim.fn.tempname() .. ".qvs"
  vim.fn.writefile({ text }, file)
  vim.cmd("edit " .. vim.fn.fnameescape(file))
  local params = { textDocument = { uri = vim.uri_from_fname(file) }, position = { line = 0, character = #text } }
  local answers = vim.lsp.buf_request_sync(0, "textDocument/completion", params, 20000) or {}
  local got = {}
  for _, answer in pairs(answers) do
    for _, item in ipairs(answer.result and answer.result.items or {}) do got[#got + 1] = item.label end
  end
  return got
end

-- Every id of the list (its first column, the header row aside) is offered
-- in a tag.
local function check_tag_completion()
  local ids, offered = {}, {}
  for i, row in ipairs(vim.fn.readfile(REQUIREMENTS)) do
    if i > 1 and row ~= "" then ids[#ids + 1] = row:match("^([^,]+)") end
  end
  for _, label in ipairs(completed("# verifies: ")) do offered[label] = true end
  if #ids < 2 then return fail("no ids in " .. REQUIREMENTS) end
  for _, id in ipairs(ids) do
    if not offered[id] then return fail("completion in a tag does not offer " .. id .. " of " .. REQUIREMENTS) end
  end
  return #ids
end

local function check_completion()
  local got = completed("set ")
  local hosts = {}
  for _, v in ipairs(vim.fn.json_decode(vim.fn.system({ QVSIM, "vars", "--json" })).variables) do
    if v.role == "host" then hosts[#hosts + 1] = v.name end
  end
  local ok, shown = same(got, hosts)
  if not ok then return fail("completion after 'set ':\n" .. shown) end
  return #hosts
end

local function check()
  if not check_dap() then return end
  local files = check_diagnostics()
  if not files then return end
  local hosts = check_completion()
  if not hosts then return end
  local ids = check_tag_completion()
  if not ids then return end
  io.stdout:write("neovim_lsp: " .. files .. " scenarios' diagnostics as qvsim run's; completion after 'set ': the "
    .. hosts .. " host variables; in a tag: the " .. ids .. " listed ids\n")
  vim.cmd("qall!")
end

vim.api.nvim_create_autocmd("VimEnter", {
  nested = true,  -- so that opening a file runs its FileType autocommands
  callback = function()
    local ran, err = pcall(check)
    if not ran then fail(tostring(err)) end
  end,
})
