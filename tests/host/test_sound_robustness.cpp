// Random sounds, random MIDI, any block size and rate: the output stays finite and under the
// limiter's ceiling, and every voice ends after note-off and release.

#include "LilvHost.h"
#include "common/ParamTable.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// The limiter ceiling as a linear gain: -0.3 dB is about 0.9660.
const float ceiling = std::pow (10.0f, -0.3f / 20.0f);

// worst is a running peak that is never reset, so one float serves both channels for the whole run
// and the message reports the largest sample so far. A non-finite sample returns false at once.
bool finiteAndUnder (const std::vector<float>& x, float limit, float& worst)
{
    for (float v : x)
    {
        if (! std::isfinite (v))
            return false;
        worst = std::max (worst, std::abs (v));
    }
    return worst <= limit;
}

/** Every parameter anywhere in its range (choices and counts on their steps). */
void randomSound (host::Instance& inst, std::mt19937& rng)
{
    for (const auto& p : expected::params())
    {
        std::uniform_real_distribution<float> u (p.min, p.max);
        float v = u (rng);
        // Choices, counts and floats stepping by 1 or more land on whole numbers: a 0 to 8 range
        // drawing 3.6 sets 4.
        if (p.kind != expected::Kind::floating || p.interval >= 1.0f)
            v = std::round (v);
        inst.setParameter (p.id, v);
    }
}

// Adds up to four events per block at non-decreasing frames within it. down holds the notes
// switched on and not yet off, oldest first, across blocks and channels.
void randomMidi (host::Instance& inst, std::mt19937& rng, uint32_t blockLength, std::vector<int>& down)
{
    std::uniform_int_distribution<int> kind (0, 9), byte (0, 127);
    const int events = std::uniform_int_distribution<int> (0, 4) (rng);
    uint32_t frame = 0;
    for (int e = 0; e < events; ++e)
    {
        // Each step advances at most a quarter of the block and is clamped to its last frame, so a
        // one-sample block keeps every event at frame 0.
        frame = std::min (blockLength - 1, frame + (uint32_t) std::uniform_int_distribution<int> (0, (int) blockLength / 4) (rng));
        const uint8_t channel = (uint8_t) std::uniform_int_distribution<int> (0, 15) (rng);
        // Of ten outcomes, four send note-on and two note-off; one each sends pitch bend,
        // controller 1 or 64, channel pressure and poly pressure.
        switch (kind (rng))
        {
            case 0: case 1: case 2: case 3:
            {
                const int note = byte (rng);
                // Velocity is kept at 1 or more, since in MIDI a note-on with velocity 0 means
                // note-off.
                inst.midi (frame, { (uint8_t) (0x90 | channel), (uint8_t) note, (uint8_t) std::max (1, byte (rng)) });
                down.push_back (note);
                break;
            }
            case 4: case 5:
                if (! down.empty())
                {
                    // Releases the oldest held note, on this event's own randomly drawn channel.
                    inst.midi (frame, { (uint8_t) (0x80 | channel), (uint8_t) down.front(), 0 });
                    down.erase (down.begin());
                }
                break;
            case 6: inst.midi (frame, { (uint8_t) (0xE0 | channel), (uint8_t) byte (rng), (uint8_t) byte (rng) }); break;
            case 7: inst.midi (frame, { (uint8_t) (0xB0 | channel), (uint8_t) (byte (rng) < 64 ? 1 : 64), (uint8_t) byte (rng) }); break;
            case 8: inst.midi (frame, { (uint8_t) (0xD0 | channel), (uint8_t) byte (rng) }); break;
            default: inst.midi (frame, { (uint8_t) (0xA0 | channel), (uint8_t) byte (rng), (uint8_t) byte (rng) }); break;
        }
    }
}
} // namespace

TEST (SoundRobustness, RandomSoundsAndMidiAtAnyRateAndBlockSize)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    // A fixed seed makes every run draw the same sounds, blocks and events.
    std::mt19937 rng (20261214);
    for (double rate : rates)
    {
        host::Instance inst (rate, 8192);
        ASSERT_TRUE (inst.valid());
        std::vector<int> down;
        float worst = 0.0f;
        double rendered = 0.0;
        int sound = 0;
        while (rendered < 6.0)
        {
            // A new random sound at the first block boundary past 0, 1.5, 3 and 4.5 seconds, so
            // four sounds in six seconds.
            if (rendered >= sound * 1.5)
            {
                randomSound (inst, rng);
                ++sound;
            }
            // Mostly small blocks, now and then a long one, sometimes a single sample.
            const int pick = std::uniform_int_distribution<int> (0, 9) (rng);
            // One block in ten is a single sample and one in ten is 8192, the largest the instance
            // was made for.
            const uint32_t n = pick == 0 ? 1u : pick == 1 ? 8192u : (uint32_t) std::uniform_int_distribution<int> (2, 2048) (rng);
            randomMidi (inst, rng, n, down);
            inst.run (n);
            rendered += n / rate;
            ASSERT_TRUE (finiteAndUnder (inst.left, ceiling * 1.0001f, worst)) << "rate " << rate << " peak " << worst;
            ASSERT_TRUE (finiteAndUnder (inst.right, ceiling * 1.0001f, worst)) << "rate " << rate << " peak " << worst;
        }

        // Let go of everything: keys up, pedal up, a short release, and the effects dry with their
        // feedback cut so that their tails die quickly. The voices must end, so the output falls
        // to silence.
        for (int ch = 0; ch < 16; ++ch)
            inst.midi (0, { (uint8_t) (0xB0 | ch), 64, 0 });
        // Note-offs for all 128 note numbers go out on channel 0, after sustain-pedal releases on
        // all 16 channels.
        for (int note = 0; note < 128; ++note)
            inst.midi (0, { 0x80, (uint8_t) note, 0 });
        for (const char* id : { "ch_mix", "dl_mix", "rv_mix", "e3_loop", "dl_aterk", "dl_tid", "rv_storlek" })
            inst.setParameter (id, 0.0f);
        for (int s = 1; s <= 16; ++s)
            inst.setParameter ("m" + std::to_string (s) + "_mangd", 0.0f);
        inst.setParameter ("amp_r", 0.005f);
        inst.run (512);

        std::vector<float> l, r;
        inst.render ((uint32_t) (rate * 4.0), 4096, l, r);
        // The last 50 ms of the four seconds (2400 samples at 48 kHz) must be silent.
        const std::vector<float> tailL (l.end() - (long) (rate * 0.05), l.end());
        const std::vector<float> tailR (r.end() - (long) (rate * 0.05), r.end());
        EXPECT_LT (analysis::peak (tailL), 1e-6) << "voices still sounding at " << rate;
        EXPECT_LT (analysis::peak (tailR), 1e-6) << "voices still sounding at " << rate;
    }
}
