-- Drives Ardour without its GUI (ardour7-lua, dummy audio backend) through what a user does
-- with VINDRA: a MIDI track holding the plug-in, exports, a factory preset, save and reload.
--
--   ardour7-lua session.lua create <session folder> <export folder> <preset label>
--   ardour7-lua session.lua reload <session folder> <export folder>
--
-- Prints "fact <name> <value>" lines for the test to read; exports land in the export folder.
-- Ardour may abort while closing the session (after everything here is written), so nothing
-- is printed after close_session.

io.stdout:setvbuf ("no")

local mode, folder, exports, presetLabel = arg[1], arg[2], arg[3], arg[4]
local name = "vindra"
local pluginUri = "https://zelmora.audio/plugins/vindra"
local rate = 48000
-- The phrase of test_notes.lua ends at 2 s; the export keeps 1 s of release after it.
local exportEnd = 3 * rate

local function fact (key, value) print ("fact " .. key .. " " .. tostring (value)) end

-- The track holds the phrase player first and VINDRA second.
local function vindraOf (track)
	return track:nth_plugin (1):to_insert ():plugin (0)
end

local function export (session, take)
	local ex = session:simple_export ()
	ex:set_name (take)
	ex:set_folder (exports)
	ex:set_range (0, exportEnd)
	assert (ex:set_preset ("5a3d0a3c-9b1e-4a1f-8d6e-7f2c4b1e9d01"), "export preset")
	assert (ex:check_outputs (), "export outputs")
	fact ("exported-" .. take, ex:run_export ())
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "dummy backend")

if mode == "create" then
	local session = create_session (folder, name, rate)
	assert (session, "session created")
	local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	                                       true, ARDOUR.PluginInfo (), nil, nil, 1, "VINDRA", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()
	local phrase = ARDOUR.LuaAPI.new_luaproc (session, "VINDRA test phrase")
	assert (not phrase:isnil (), "test phrase processor")
	track:add_processor_by_index (phrase, 0, nil, true)
	local vindra = ARDOUR.LuaAPI.new_plugin (session, pluginUri, ARDOUR.PluginType.LV2, "")
	assert (not vindra:isnil (), "VINDRA found")
	track:add_processor_by_index (vindra, 1, nil, true)

	local plugin = vindra:to_insert ():plugin (0)
	assert (plugin:unique_id () == pluginUri, "VINDRA second on the track")
	local all, factory = 0, 0
	for preset in ARDOUR.LuaAPI.new_plugin_info (pluginUri, ARDOUR.PluginType.LV2):get_presets (false):iter () do
		all = all + 1
		if not preset.user then factory = factory + 1 end
	end
	fact ("presets", all)
	fact ("factory-presets", factory)

	export (session, "start")
	local preset = plugin:preset_by_label (presetLabel)
	assert (preset, "preset " .. presetLabel)
	fact ("loaded", plugin:load_preset (preset))
	export (session, "preset")
	fact ("saved", session:save_state ("", false, false, false, false, false) == 0)
	close_session ()
elseif mode == "reload" then
	local session = load_session (folder, name)
	assert (session, "session loaded")
	local track = session:route_by_name ("VINDRA"):to_track ()
	fact ("last-preset", vindraOf (track):last_preset ().label)
	export (session, "reloaded")
	close_session ()
end
