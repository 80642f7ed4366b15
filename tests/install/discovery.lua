-- Run by ardour7-lua (luasession) on the dummy backend: every plug-in
-- Ardour knows of, as "TYPE<tab>NAME<tab>ID<tab>PATH", one a line.
--   ardour7-lua discovery.lua SESSION_DIR NAME
-- (Ardour lists its plug-ins once a session is loaded.)
local dir, name = arg[1], arg[2]
assert(dir and name, "usage: discovery.lua SESSION_DIR NAME")
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local s = load_session(dir, name)
assert(s, "the session did not load")
local types = { [ARDOUR.PluginType.LV2] = "LV2", [ARDOUR.PluginType.VST3] = "VST3" }
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  print(string.format("plugin\t%s\t%s\t%s\t%s", types[p.type] or tostring(p.type), p.name, p.unique_id, p.path))
end
close_session()
