-- Run by ardour7-lua (luasession) on the dummy backend: one audio track with
-- the plug-in as its first processor, its threshold set, the session saved.
--   ardour7-lua session.lua SESSION_DIR NAME CHANNELS TYPE ID VALUE
-- TYPE is LV2, VST3 or NONE (no plug-in); ID the LV2 URI, or the VST3 class id (32 hex digits)
-- or name; VALUE the threshold: Ardour holds a VST3 parameter as its plain
-- value too, and converts it to the normalized one itself. Prints
-- "processor: NAME" and "parameter: V" (the value read back).
local dir, name, channels, kind, id, value = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5], tonumber(arg[6])
assert(dir and name and channels and kind and id and value, "usage: session.lua DIR NAME CHANNELS TYPE ID VALUE")

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local s = load_session(dir, name)
assert(s, "the session did not load")

local tracks = s:new_audio_track(channels, channels, nil, 1, "vorlix", ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "no track")
local track = tracks:front()

-- Ardour connects a new track to the master bus on a thread of its own, and
-- a busy machine may save the session before it has: the track would then
-- reach no output. Each output goes to the master's input of its number here.
local out, master_in = track:output(), s:master_out():input()
for i = 0, channels - 1 do
  local from, to = out:nth(i), master_in:nth(i):name()
  assert(out:connect(from, to, nil) == 0 and from:connected_to(to), "the track is not connected to the master bus")
end

if kind == "NONE" then
  -- The control: the same track with no plug-in.
  print("processor: none")
  print("parameter: none")
else
  local plugin = ARDOUR.LuaAPI.new_plugin(s, id, ARDOUR.PluginType[kind], "")
  assert(not plugin:isnil(), "Ardour does not know the plug-in " .. id .. " (" .. kind .. ")")
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not added")
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, value), "the parameter was not set")
  -- The value reaches the plug-in on the process thread.
  ARDOUR.LuaAPI.usleep(200000)
  local got = ARDOUR.LuaAPI.get_processor_param(plugin, 0, true)
  print("processor: " .. plugin:display_name())
  print(string.format("parameter: %.17g", got))
end
s:save_state("", false, false, false, false, false)
close_session()
