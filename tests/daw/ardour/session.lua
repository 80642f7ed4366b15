-- Run by ardour7-lua (luasession) on the dummy backend: one audio track with
-- the plug-in as its first processor, its threshold set, the session saved.
--   ardour7-lua session.lua SESSION_DIR NAME CHANNELS TYPE ID VALUE [CONTROL=VALUE]...
-- TYPE is LV2, VST3 or NONE (no plug-in); ID the LV2 URI, or the VST3 class id (32 hex digits)
-- or name; VALUE the threshold: Ardour holds a VST3 parameter as its plain
-- value too, and converts it to the normalized one itself. Each CONTROL=VALUE
-- sets the plug-in's control of that name (as Ardour shows it: Drive=6,
-- Quality=2), as a user turns it. Prints "processor: NAME", "parameter: V"
-- (the threshold read back), "control: NAME V" for each control set, and
-- "latency: P T" (the plug-in's latency and the track's, as Ardour has them).
local dir, name, channels, kind, id, value = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5], tonumber(arg[6])
assert(dir and name and channels and kind and id and value,
       "usage: session.lua DIR NAME CHANNELS TYPE ID VALUE [CONTROL=VALUE]...")
local controls = {}
for k = 7, #arg do
  local control, setting = arg[k]:match("^([^=]+)=(.+)$")
  assert(control and tonumber(setting), "not CONTROL=VALUE: " .. arg[k])
  controls[#controls + 1] = {control, tonumber(setting)}
end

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
  -- Ardour numbers a plug-in's controls (inputs and outputs) from 0; the
  -- number of each control named on the command line, by its label.
  local insert = plugin:to_insert():plugin(0)
  local numbers = {}
  for n = 0, insert:parameter_count() - 1 do
    local which = insert:nth_parameter(n, true)
    if insert:parameter_is_control(which) and insert:parameter_is_input(which) then
      numbers[insert:parameter_label(which)] = n
    end
  end
  for _, c in ipairs(controls) do
    assert(numbers[c[1]], "the plug-in has no control named " .. c[1])
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, numbers[c[1]], c[2]), "the control " .. c[1] .. " was not set")
  end
  -- The value reaches the plug-in on the process thread.
  ARDOUR.LuaAPI.usleep(200000)
  local got = ARDOUR.LuaAPI.get_processor_param(plugin, 0, true)
  print("processor: " .. plugin:display_name())
  print(string.format("parameter: %.17g", got))
  for _, c in ipairs(controls) do
    print(string.format("control: %s %.17g", c[1], ARDOUR.LuaAPI.get_processor_param(plugin, numbers[c[1]], true)))
  end
  -- Ardour takes the plug-in's latency into the track's a moment later (for
  -- a VST3 plug-in, after the restart_component the plug-in sends as its
  -- latency changes): up to 10 s for it.
  local latency = plugin:to_latent():effective_latency()
  for _ = 1, 100 do
    if track:signal_latency() == latency then break end
    ARDOUR.LuaAPI.usleep(100000)
  end
  print(string.format("latency: %d %d", latency, track:signal_latency()))
end
s:save_state("", false, false, false, false, false)
close_session()
