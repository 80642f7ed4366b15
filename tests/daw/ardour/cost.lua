-- Run by ardour7-lua on the dummy backend: plays the session's track in real
-- time and prints Ardour's own timing of its first plug-in, per period.
--   ardour7-lua cost.lua SESSION_DIR NAME SECONDS [LV2-URI]
-- With LV2-URI, that plug-in is added first (to a track that has none).
local dir, name, seconds, uri = arg[1], arg[2], tonumber(arg[3]), arg[4]
assert(dir and name and seconds, "usage: cost.lua DIR NAME SECONDS [LV2-URI]")
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
local s = load_session(dir, name)
assert(s, "the session did not load")
local track
for t in s:get_tracks():iter() do track = t end
assert(track, "no track")
if uri then
  local plugin = ARDOUR.LuaAPI.new_plugin(s, uri, ARDOUR.PluginType.LV2, "")
  assert(not plugin:isnil(), "Ardour does not know the plug-in " .. uri)
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not added")
end
local insert = track:nth_plugin(0):to_plugininsert()
assert(not insert:isnil(), "no plug-in on the track")
ARDOUR.LuaAPI.usleep(500000)
insert:clear_stats()
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
local ok, stats = insert:get_stats(0, 0, 0, 0)
assert(ok, "no timing")
print(string.format("plug-in: %s", insert:display_name()))
print(string.format("period: %d", s:get_block_size()))
print(string.format("microseconds per period: min %d max %d avg %.3f dev %.3f",
                    stats[1], stats[2], stats[3], stats[4]))
close_session()
