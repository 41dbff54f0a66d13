#include "engine/Synth.h"
#include "engine/choices/VoiceMode.h"

#include <algorithm>

// MIDI interpretation and voice allocation, between chunks on the audio thread.
namespace vn
{
namespace
{
void releaseEnvelopes (Voice& v) noexcept
{
    for (Env* e : { &v.amp, &v.env2, &v.env3 })
        if (e->state != envState::idle)
            e->state = envState::release;
}
} // namespace

void Synth::handleMidi (const Params& p, const uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 1 || data[0] < 0x80)
        return;

    const int kind = data[0] & 0xF0;
    const int needed = kind == 0xD0 ? 2 : 3;
    switch (kind)
    {
        case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xD0: case 0xE0: break;
        default: return; // program change and system messages are ignored
    }
    // A short message or a data byte with the top bit set is not a message of this kind.
    if (size < needed || data[1] >= 0x80 || (needed == 3 && data[2] >= 0x80))
        return;

    const int d1 = data[1];
    const int d2 = needed == 3 ? data[2] : 0;
    switch (kind)
    {
        case 0x90:
            if (d2 > 0)
                noteOn (p, d1, (float) d2 * (1.0f / 127.0f));
            else
                noteOff (p, d1);
            break;
        case 0x80:
            noteOff (p, d1);
            break;
        case 0xE0:
            pitchBend = (float) (((d2 << 7) | d1) - 8192) * (1.0f / 8192.0f);
            break;
        case 0xB0:
            if (d1 == 1)
                modWheel = (float) d2 / 127.0f;
            else if (d1 == 64)
            {
                sustainPedal = d2 > 63;
                if (! sustainPedal)
                    pedalRelease();
            }
            else if (d1 == 120 || d1 == 123)
                hardStop();
            break;
        case 0xD0:
            pressure = (float) d1 / 127.0f;
            break;
        case 0xA0:
            pressure = (float) d2 / 127.0f;
            break;
        default:
            break;
    }
}

int Synth::pickPolyVoice (const Params& p, int note) const noexcept
{
    const int n = std::clamp (p.poly, 1, numVoices);

    for (int i = 0; i < n; ++i)
        if (voices[i].note == note && voices[i].amp.state != envState::idle)
            return i;
    for (int i = 0; i < n; ++i)
        if (voices[i].amp.state == envState::idle)
            return i;

    int best = -1;
    for (int i = 0; i < n; ++i)
        if (! voices[i].gate && (best < 0 || voices[i].age < voices[best].age))
            best = i;
    if (best >= 0)
        return best;

    best = 0;
    for (int i = 1; i < n; ++i)
        if (voices[i].age < voices[best].age)
            best = i;
    return best;
}

void Synth::noteOn (const Params& p, int note, float velocity) noexcept
{
    if (note < 0 || note > 127)
        return;
    heldNotes.push (note);

    switch ((VoiceMode) p.rostlage) // the cache keeps the mode in its list
    {
        case VoiceMode::poly:
            startVoice (p, voices[pickPolyVoice (p, note)], note, velocity, false, p.glid > 0.0f);
            break;
        case VoiceMode::legato:
        {
            auto& v = voices[0];
            startVoice (p, v, note, velocity, v.gate && v.amp.state != envState::idle, true);
            break;
        }
        case VoiceMode::mono:
            startVoice (p, voices[0], note, velocity, false, true);
            break;
    }
}

void Synth::releaseVoice (Voice& v) noexcept
{
    v.gate = false;
    if (sustainPedal)
        v.sustained = true;
    else
        releaseEnvelopes (v);
}

void Synth::noteOff (const Params& p, int note) noexcept
{
    if (note < 0 || note > 127)
        return;
    heldNotes.remove (note);

    const auto mode = (VoiceMode) p.rostlage;
    int first = 0;
    if (mode != VoiceMode::poly)
    {
        auto& v = voices[0];
        if (v.note == note)
        {
            if (! heldNotes.empty())
                startVoice (p, v, heldNotes.last(), v.velocity, mode == VoiceMode::legato, true);
            else
                releaseVoice (v);
        }
        first = 1;
    }

    // Every other voice still keyed to this note lets go too, whatever the mode: voices started
    // in POLY keep sounding after a switch to MONO or LEGATO and would otherwise hang.
    for (int i = first; i < numVoices; ++i)
        if (voices[i].note == note && voices[i].gate)
            releaseVoice (voices[i]);
}

void Synth::pedalRelease() noexcept
{
    for (auto& v : voices)
        if (v.sustained)
        {
            v.sustained = false;
            releaseEnvelopes (v);
        }
}

void Synth::hardStop() noexcept
{
    for (auto& v : voices)
    {
        for (Env* e : { &v.amp, &v.env2, &v.env3 })
        {
            e->state = envState::idle;
            e->level = 0.0f;
        }
        v.gate = false;
        v.note = -1;
    }
    heldNotes.clear();

    // The filters between the voices and the effects hold nothing but the voices' sound, and the
    // limiter's DC trim holds what it took off them: each would ring on for tens of milliseconds
    // (the trim for a second). The effect lines keep their tails.
    if (oversampler != nullptr)
        oversampler->reset();
    dcBlocker.reset();
    fx.limiter.clearTrimWhenDrained();
}
} // namespace vn
