/*
 * Tests for how the synth engine assigns voices and handles MIDI. Each case builds a fresh
 * prepared synth and params through the `vt` helpers, drives it with note-ons, note-offs, pedal
 * moves, raw MIDI bytes or a full `VindraProcessor::processBlock`, then checks voice fields (note,
 * gate, amp state, sustained), the held-note list, the controller values and the note counter. The
 * `play` helper turns a short token script into those calls and records which voice each note-on
 * took. Both suite names are aliases of `vt::WithBank`, so they share one fixture.
 */
#include "core/VindraProcessor.h"
#include "engine/choices/VoiceMode.h"
#include "test_voice_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using MidiVoiceAllocation = vt::WithBank;
using MidiHandling = vt::WithBank;

namespace
{
using vn::envState;

// A note sequence in a tiny script: "+60" note-on, "-60" note-off, "P"/"p" pedal down/up,
// "N2" sets the poly limit, "r" renders 0.2 s (long enough for released voices to end).
// Returns the voice index chosen by each note-on.
std::vector<int> play (vn::Synth& s, vn::Params& p, const std::string& script)
{
    // Gets one entry per "+" token, so its length always equals the number of note-ons in the
    // script.
    std::vector<int> chosen;
    std::istringstream in (script);
    std::string tok;
    while (in >> tok)
    {
        // A one-character token such as "P", "p" or "r" gets 0; "N2" gives 2 and "+60" gives 60. A
        // tail that is not a number makes std::stoi throw rather than reach the default branch.
        const int value = tok.size() > 1 ? std::stoi (tok.substr (1)) : 0;
        switch (tok[0])
        {
            // The index is read straight after the note-on so it belongs to this note and not to a
            // later one.
            case '+': vt::noteOn (s, p, value); chosen.push_back (vt::lastStarted (s)); break;
            case '-': vt::noteOff (s, p, value); break;
            case 'P': vt::pedal (s, p, true); break;
            case 'p': vt::pedal (s, p, false); break;
            // Changes the limit in the middle of the script; the "lowered limit" case shows it
            // acts on the next note-on.
            case 'N': p.poly = value; break;
            case 'r': vt::run (s, p, 0.2); break;
            // An unknown token records a failure but the loop goes on with the rest of the script.
            default: ADD_FAILURE() << "bad token " << tok;
        }
    }
    return chosen;
}
} // namespace

// From the case labels, mode 0 is polyphonic, 1 is mono and 2 is legato. Trace of "all held:
// oldest is stolen" at poly 2: 60 takes voice 0, 62 takes voice 1, 64 steals voice 0, 65 steals
// voice 1, so voice 0 ends on 64. In "released before held" 64 is released before 62, yet 65 takes
// voice 1, the voice of 62, which started earlier.
TEST_F (MidiVoiceAllocation, Table)
{
    struct Case
    {
        const char* what;
        int mode;
        int poly;
        const char* script;
        std::vector<int> voices;
        int voice0Note;
    };
    const Case cases[] = {
        { "idle voices by rising index", 0, 16, "+60 +62 +64", { 0, 1, 2 }, 60 },
        { "sounding note retriggers its voice", 0, 16, "+60 +62 -60 +60", { 0, 1, 0 }, 60 },
        { "idle before released", 0, 3, "+60 +62 -60 +64", { 0, 1, 2 }, 60 },
        { "released before held, oldest released first", 0, 3, "+60 +62 +64 -64 -62 +65", { 0, 1, 2, 1 }, 60 },
        { "all held: oldest is stolen", 0, 2, "+60 +62 +64 +65", { 0, 1, 0, 1 }, 64 },
        { "poly 1: every note takes voice 0", 0, 1, "+60 +62 +64", { 0, 0, 0 }, 64 },
        { "pedal-held voice counts as released", 0, 2, "+60 +62 P -62 +64", { 0, 1, 1 }, 60 },
        { "pedal-held note struck again restarts its voice", 0, 4, "P +60 -60 +62 +60", { 0, 1, 0 }, 60 },
        { "voice that ended is idle again", 0, 2, "+60 +62 -60 r +64", { 0, 1, 0 }, 64 },
        { "lowered limit: voices above it are never chosen", 0, 4, "+60 +62 +64 N2 +65", { 0, 1, 2, 0 }, 65 },
        { "mono: always voice 0", 1, 16, "+60 +64 +67", { 0, 0, 0 }, 67 },
        { "mono: release returns to the last held key", 1, 16, "+60 +64 +67 -67", { 0, 0, 0 }, 64 },
        { "mono: releasing a held, silent key changes nothing", 1, 16, "+60 +64 -60", { 0, 0 }, 64 },
        { "legato: release returns to the earlier key", 2, 16, "+60 +64 -64", { 0, 0 }, 60 },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new synth, so voice state never carries over from the previous script.
        auto s = vt::preparedSynth();
        auto p = vt::quickParams();
        // `rostlage` holds the voice-mode number; the other tests write it from `vn::VoiceMode`
        // casts.
        p.rostlage = c.mode;
        p.poly = c.poly;
        EXPECT_EQ (play (*s, p, c.script), c.voices) << c.what;
        EXPECT_EQ (s->voices[0].note, c.voice0Note) << c.what;
    }
}

TEST_F (MidiVoiceAllocation, MonoFallbackGlidesWithTheReleasedKeysVelocity)
{
    for (float glid : { 0.0f, 0.3f })
    {
        auto s = vt::preparedSynth();
        auto p = vt::quickParams();
        p.rostlage = (int32_t) vn::VoiceMode::mono;
        p.glid = glid;
        // The first key has velocity 40, so a velocity of 1.0 after the release can only come from
        // the 127 of the released key.
        vt::noteOn (*s, p, 60, 40);
        vt::noteOn (*s, p, 64, 127);
        // Renders 0.05 s so the voice has been sounding on 64 before the fallback to 60.
        vt::run (*s, p, 0.05);
        const float pitchBefore = s->voices[0].pitch;
        // Counted before the release: the fallback counts as a new note start (counter + 1) and
        // restarts the amp envelope in attack.
        const auto counter = s->noteCounter;
        vt::noteOff (*s, p, 64);

        const auto& v = s->voices[0];
        EXPECT_EQ (v.note, 60);
        EXPECT_FLOAT_EQ (v.velocity, 1.0f);
        EXPECT_EQ (v.amp.state, envState::attack);
        EXPECT_EQ (s->noteCounter, counter + 1);
        EXPECT_FLOAT_EQ (v.target, 60.0f);
        // With glide 0 the pitch jumps to 60 at once; with glide 0.3 only the target moves and the
        // pitch is still where it was.
        EXPECT_FLOAT_EQ (v.pitch, glid > 0.0f ? pitchBefore : 60.0f) << glid;
    }
}

TEST_F (MidiVoiceAllocation, LegatoKeepsRunningEnvelopesUntilAllKeysAreUp)
{
    auto s = vt::preparedSynth();
    auto p = vt::quickParams();
    p.rostlage = (int32_t) vn::VoiceMode::legato;
    vt::noteOn (*s, p, 60);
    vt::run (*s, p, 0.1);
    auto& v = s->voices[0];
    ASSERT_EQ (v.amp.state, envState::sustain);
    // Kept to show that the second key does not redraw the per-voice random value, as a fresh note
    // start would.
    const float random = v.random;

    vt::noteOn (*s, p, 64);
    EXPECT_EQ (v.note, 64);
    EXPECT_EQ (v.amp.state, envState::sustain);
    EXPECT_EQ (v.random, random);

    vt::noteOff (*s, p, 64);
    EXPECT_EQ (v.note, 60);
    EXPECT_EQ (v.amp.state, envState::sustain);

    // With every key up the gate is off, so the next key starts the envelopes afresh,
    // also while the pedal still holds the sound.
    vt::pedal (*s, p, true);
    // The pedal went down first, so letting go of the last key drops the gate but leaves the voice
    // marked sustained.
    vt::noteOff (*s, p, 60);
    EXPECT_FALSE (v.gate);
    EXPECT_TRUE (v.sustained);
    // A key after all keys were up restarts attack and clears the sustained mark, even with the
    // pedal down.
    vt::noteOn (*s, p, 67);
    EXPECT_EQ (v.amp.state, envState::attack);
    EXPECT_FALSE (v.sustained);
}

TEST_F (MidiVoiceAllocation, ChordHeldInPolyIsReleasedAfterSwitchingMode)
{
    for (int mode : { 1, 2 })
    {
        auto s = vt::preparedSynth();
        auto p = vt::quickParams();
        for (int note : { 60, 64, 67 })
            vt::noteOn (*s, p, note);
        vt::run (*s, p, 0.02);

        // The mode changes while three polyphonic voices still hold their keys; their note-offs
        // must still reach them.
        p.rostlage = mode;
        for (int note : { 64, 67, 60 })
            vt::noteOff (*s, p, note);
        for (const auto& v : s->voices)
        {
            EXPECT_FALSE (v.gate) << mode;
            EXPECT_TRUE (v.amp.state == envState::idle || v.amp.state == envState::release) << mode;
        }
        vt::run (*s, p, 0.2);
        // After 0.2 s every released voice has ended and the held-note list is empty.
        EXPECT_EQ (s->voiceCount.load(), 0) << mode;
        EXPECT_TRUE (s->heldNotes.empty());
    }
}

TEST_F (MidiVoiceAllocation, VoicesAboveTheLoweredLimitStillReceiveNoteOffs)
{
    auto s = vt::preparedSynth();
    auto p = vt::quickParams();
    for (int note : { 60, 62, 64 })
        vt::noteOn (*s, p, note);
    // The limit drops to 1 while voice 2 still sounds, so voice 2 now lies above it.
    p.poly = 1;
    vt::noteOff (*s, p, 64);
    EXPECT_FALSE (s->voices[2].gate);
    EXPECT_EQ (s->voices[2].amp.state, envState::release);
}

// Pitch bend is the 14-bit value (LSB, then MSB) centred on 8192 and divided by 8192: bytes 0,0
// give -1, bytes 0x00,0x40 give 0, and 0x7F,0x7F give 8191/8192. CC 1 and channel pressure become
// value / 127. Polyphonic aftertouch (0xA9) lands in the same pressure field. The low nibbles 3, 5
// and 9 show that any channel is taken.
TEST_F (MidiHandling, ControllerValues)
{
    struct Case
    {
        std::initializer_list<int> bytes;
        float bend, wheel, pressure;
    };
    // -9 lies outside every expected value, so a field that stays at -9 proves the message left it
    // alone.
    const float none = -9.0f; // field not expected to change
    const Case cases[] = {
        { { 0xE0, 0x00, 0x00 }, -1.0f, none, none },
        { { 0xE3, 0x7F, 0x7F }, 8191.0f / 8192.0f, none, none },
        { { 0xE0, 0x00, 0x40 }, 0.0f, none, none },
        { { 0xB0, 1, 127 }, none, 1.0f, none },
        { { 0xB5, 1, 64 }, none, 64.0f / 127.0f, none },
        { { 0xD0, 127 }, none, none, 1.0f },
        { { 0xA9, 60, 32 }, none, none, 32.0f / 127.0f },
    };
    for (const auto& c : cases)
    {
        auto s = vt::preparedSynth();
        vn::Params p;
        s->pitchBend = s->modWheel = s->pressure = none;
        vt::send (*s, p, c.bytes);
        EXPECT_FLOAT_EQ (s->pitchBend, c.bend) << std::hex << *c.bytes.begin();
        EXPECT_FLOAT_EQ (s->modWheel, c.wheel) << std::hex << *c.bytes.begin();
        EXPECT_FLOAT_EQ (s->pressure, c.pressure) << std::hex << *c.bytes.begin();
    }
}

// Status 0x9F is a note-on on channel 16; velocity 100 maps to 100 / 127.
TEST_F (MidiHandling, NoteOnWithVelocityZeroIsANoteOff)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    vt::send (*s, p, { 0x9F, 60, 100 });
    EXPECT_NEAR (s->voices[0].velocity, 100.0f / 127.0f, 1e-7f);
    vt::send (*s, p, { 0x9F, 60, 0 });
    EXPECT_FALSE (s->voices[0].gate);
    EXPECT_EQ (s->voices[0].amp.state, envState::release);
    EXPECT_TRUE (s->heldNotes.empty());
}

// Each message is short, has a data byte with its top bit set, has no status byte, or is a kind
// the synth does not use. None of them may change any of the state checked below.
TEST_F (MidiHandling, MalformedMessagesAreIgnored)
{
    const std::vector<std::vector<int>> bad = {
        {},
        { 0x90 },
        { 0x90, 60 },
        { 0x90, 0x80, 100 },
        { 0x90, 60, 0xFF },
        { 0x80, 0xC8, 0 },
        { 0x3C, 0x64 },          // data bytes without a status
        { 0xE0, 0x10 },
        { 0xE0, 0x00, 0x90 },
        { 0xB0, 1 },
        { 0xB0, 0x81, 0x7F },    // controller 1 with the top bit set
        { 0xB0, 64, 0xC0 },
        { 0xB0, 120 },
        { 0xD0 },
        { 0xD0, 0x80 },
        { 0xA0, 60 },
        { 0xC0, 5 },             // program change: a valid kind that is ignored
        { 0xF8 },
    };
    auto s = vt::preparedSynth();
    vn::Params p;
    // One held note and a pressed pedal, so any wrongly handled message would show up as a changed
    // counter, list, voice or pedal.
    vt::noteOn (*s, p, 50);
    vt::pedal (*s, p, true);
    for (const auto& message : bad)
    {
        std::vector<uint8_t> data (message.begin(), message.end());
        s->handleMidi (p, data.data(), (int) data.size());
        EXPECT_EQ (s->noteCounter, 1u);
        EXPECT_EQ (s->heldNotes.size(), 1);
        EXPECT_EQ (s->pitchBend, 0.0f);
        EXPECT_EQ (s->modWheel, 0.0f);
        EXPECT_EQ (s->pressure, 0.0f);
        EXPECT_TRUE (s->sustainPedal);
        EXPECT_EQ (s->voices[0].note, 50);
        EXPECT_TRUE (s->voices[0].gate);
    }
    // A null pointer with a non-zero length must also leave the note counter unchanged.
    s->handleMidi (p, nullptr, 3);
    EXPECT_EQ (s->noteCounter, 1u);
}

TEST_F (MidiHandling, MalformedMessagesThroughTheHostBuffer)
{
    VindraProcessor proc;
    proc.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const uint8_t shortNote[] = { 0x90, 60 };
    const uint8_t highData[] = { 0x90, 0xF0, 0x7F };
    // `addEvent(data, size, samplePosition)`: a two-byte note-on at sample 3 and a note-on whose
    // note byte is 0xF0 at sample 5.
    midi.addEvent (shortNote, 2, 3);
    midi.addEvent (highData, 3, 5);
    proc.processBlock (buffer, midi);
    EXPECT_EQ (proc.synth.noteCounter, 0u);
    EXPECT_TRUE (proc.synth.heldNotes.empty());
}

// Controller 120 (all sound off) and controller 123 (all notes off) are both checked for a hard
// stop here. 0xB2 sends them on channel 3.
TEST_F (MidiHandling, HardStopSilencesEverythingButKeepsThePedal)
{
    for (int controller : { 120, 123 })
    {
        auto s = vt::preparedSynth();
        auto p = vt::quickParams();
        vt::noteOn (*s, p, 60);
        vt::noteOn (*s, p, 64);
        vt::pedal (*s, p, true);
        vt::noteOff (*s, p, 64);
        vt::run (*s, p, 0.01);
        vt::send (*s, p, { 0xB2, controller, 0 });

        for (const auto& v : s->voices)
        {
            EXPECT_EQ (v.note, -1);
            EXPECT_FALSE (v.gate);
            for (const auto* e : { &v.amp, &v.env2, &v.env3 })
            {
                EXPECT_EQ (e->state, envState::idle);
                EXPECT_EQ (e->level, 0.0f);
            }
        }
        EXPECT_TRUE (s->heldNotes.empty());
        // The pedal state and voice 1's sustained mark survive even though the voice itself has
        // been cleared.
        EXPECT_TRUE (s->sustainPedal);
        EXPECT_TRUE (s->voices[1].sustained);
        vt::run (*s, p, 0.01);
        EXPECT_EQ (s->voiceCount.load(), 0);
    }
}

TEST_F (MidiHandling, SustainPedalHoldsReleasedNotesUntilItGoesUp)
{
    auto s = vt::preparedSynth();
    auto p = vt::quickParams();
    vt::pedal (*s, p, true);
    // Pedal values of 64 and up count as down; the later value 63 counts as up.
    vt::send (*s, p, { 0xB0, 64, 64 }); // 64 still counts as down
    EXPECT_TRUE (s->sustainPedal);
    vt::noteOn (*s, p, 60);
    vt::noteOn (*s, p, 62);
    vt::noteOff (*s, p, 60);
    vt::run (*s, p, 0.2);

    EXPECT_TRUE (s->voices[0].sustained);
    EXPECT_FALSE (s->voices[0].gate);
    EXPECT_EQ (s->voices[0].amp.state, envState::sustain);
    // Two voices sound: voice 0 is held only by the pedal, voice 1 by its key.
    EXPECT_EQ (s->voiceCount.load(), 2);

    vt::send (*s, p, { 0xB0, 64, 63 });
    EXPECT_FALSE (s->sustainPedal);
    EXPECT_FALSE (s->voices[0].sustained);
    EXPECT_EQ (s->voices[0].amp.state, envState::release);
    EXPECT_EQ (s->voices[1].amp.state, envState::sustain) << "a key still down is not released";
    vt::run (*s, p, 0.2);
    // After the pedal goes up and 0.2 s passes, only the key-held voice is left.
    EXPECT_EQ (s->voiceCount.load(), 1);
}

TEST_F (MidiHandling, HeldNoteListKeepsOrderAndNeverRepeats)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    p.rostlage = (int32_t) vn::VoiceMode::mono;
    // All 128 notes are held in mono; pressing 5 and 0 again moves them to the end instead of
    // adding copies. The list is then 1–4, 6–127, 5, 0: 126 entries before note 5, so index 125 is
    // 127.
    for (int note = 0; note < 128; ++note)
        vt::noteOn (*s, p, note);
    vt::noteOn (*s, p, 5);
    vt::noteOn (*s, p, 0);
    ASSERT_EQ (s->heldNotes.size(), 128);
    EXPECT_EQ (s->heldNotes[0], 1);
    EXPECT_EQ (s->heldNotes[125], 127);
    EXPECT_EQ (s->heldNotes[126], 5);
    EXPECT_EQ (s->heldNotes.last(), 0);
    // Releasing 0 in mono falls back to the key pressed just before it, which is 5.
    vt::noteOff (*s, p, 0);
    EXPECT_EQ (s->voices[0].note, 5);
}

TEST_F (MidiHandling, ZeroLengthBlockStillHandlesItsEvents)
{
    VindraProcessor proc;
    proc.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    proc.processBlock (buffer, on);
    ASSERT_TRUE (proc.synth.voices[0].gate);

    // A block of zero samples must still run its MIDI events, so the note-off at sample 0 takes
    // effect.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    proc.processBlock (empty, off);
    EXPECT_FALSE (proc.synth.voices[0].gate);
    EXPECT_EQ (proc.synth.voices[0].amp.state, envState::release);
    EXPECT_TRUE (proc.synth.heldNotes.empty());
}

TEST_F (MidiHandling, EventsBeforePrepareStillStartVoices)
{
    VindraProcessor proc;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    // `prepareToPlay` was never called: the note-on at sample 10 still opens voice 0, but the
    // block stays silent.
    proc.processBlock (buffer, midi);
    EXPECT_TRUE (proc.synth.voices[0].gate);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}
