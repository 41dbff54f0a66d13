ardour {
	["type"]    = "dsp",
	name        = "VINDRA test phrase",
	category    = "Utility",
	license     = "MIT",
	author      = "Zelmora AUDIO",
	description = [[Plays one fixed phrase at fixed transport positions (48 kHz samples), so every export of a session hears the same notes at the same samples.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

-- A chord, then a low note under its release: { transport sample, MIDI bytes }.
local phrase = {
	{ 4800,  { 0x90, 60, 100 } },
	{ 4800,  { 0x90, 64, 90 } },
	{ 4800,  { 0x90, 67, 80 } },
	{ 52800, { 0x80, 60, 0 } },
	{ 52800, { 0x80, 64, 0 } },
	{ 52800, { 0x80, 67, 0 } },
	{ 62400, { 0x90, 43, 110 } },
	{ 96000, { 0x80, 43, 0 } },
}

function dsp_run (_, _, n_samples)
	if not Session:transport_rolling () then return end
	local start = Session:transport_sample ()
	local n = 1
	for _, event in ipairs (phrase) do
		if event[1] >= start and event[1] < start + n_samples then
			midiout[n] = { time = event[1] - start + 1, data = event[2] } -- times count from 1
			n = n + 1
		end
	end
end
