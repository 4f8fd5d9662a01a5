-- The README's Neovim configuration, run as an init file by the Neovim
-- installed, with a stand-in for nvim-dap that keeps what it is given;
-- then a scenario is opened, and its file type must lead to the qvsim
-- configuration the way nvim-dap looks one up ("No configuration found"
-- otherwise). What nvim-dap itself does with it is not checked here.
--
--   QV_README=README.md nvim --headless -n -i NONE -u neovim_config.lua scenario.qvs
local function fail(why)
  io.stderr:write("neovim_config: " .. why .. "\n")
  vim.cmd("cquit 1")
end

local readme = assert(io.open(os.getenv("QV_README"), "r"))
local code, inside = {}, false
for line in readme:lines() do
  if line:match("^Neovim with nvim%-dap") then
    inside = true
  elseif inside and line:match("^    ") then
    code[#code + 1] = line:sub(5)
  elseif inside and #code > 0 and line ~= "" then
    break
  end
end
readme:close()
if #code == 0 then return fail("no Neovim configuration in the README") end

local dap = { adapters = {}, configurations = {} }
package.loaded["dap"] = dap
local chunk, err = loadstring(table.concat(code, "\n"), "README")
if not chunk then return fail(err) end
local ok, run_err = pcall(chunk)
if not ok then return fail(tostring(run_err)) end

vim.cmd([[autocmd VimEnter * lua NeovimConfigCheck()]])
function NeovimConfigCheck()
  local filetype = vim.bo.filetype
  local configurations = dap.configurations[filetype]
  if not configurations or #configurations == 0 then
    return fail("No configuration found for '" .. filetype .. "' (" .. vim.fn.expand("%") .. ")")
  end
  local c = configurations[1]
  local adapter = dap.adapters[c.type]
  if not adapter or adapter.type ~= "executable" or adapter.args[1] ~= "dap" then
    return fail("no executable adapter '" .. tostring(c.type) .. "' running qvsim dap")
  end
  if c.request ~= "launch" or c.program ~= "${file}" then return fail("the configuration does not launch the file") end
  io.stdout:write("neovim_config: " .. vim.fn.expand("%:t") .. " is '" .. filetype .. "', launched by " .. adapter.command .. " dap\n")
  vim.cmd("qall!")
end
