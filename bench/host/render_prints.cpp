// Renders factory programs through the built bundle, as a host does, and prints one fingerprint
// (a 64-bit hash of the output's bits) per program, block size and rate:
//
//   vindra_render_prints [--programs FIRST-LAST] [--blocks 64,511,...] [--rates 48000,...] [--moves]
//
// Each render is a phrase at 120 BPM with the transport rolling: a three-note chord, a bass note
// under it, the chord released, then the bass. With --moves, knobs that reach the voices' kept
// set-up, the filters and the effects are turned at the start of the block that holds 0.6 s (so
// compare runs at the same block size). Two builds that print the same lines render the same
// bits; `diff` of two runs lists the programs that changed.

#include "LilvHost.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Options
{
    int first = 0, last = 296;
    std::vector<int> blocks { 64 };
    std::vector<double> rates { 48000.0 };
    bool moves = false;
};

std::vector<double> numbers (const char* list)
{
    std::vector<double> out;
    std::stringstream s (list);
    for (std::string item; std::getline (s, item, ',');)
        out.push_back (std::stod (item));
    return out;
}

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (key == "--moves")
            o.moves = true;
        else if (key == "--programs" && value != nullptr && std::sscanf (value, "%d-%d", &o.first, &o.last) == 2)
            ++i;
        else if (key == "--blocks" && value != nullptr)
        {
            o.blocks.clear();
            for (double b : numbers (value))
                o.blocks.push_back ((int) b);
            ++i;
        }
        else if (key == "--rates" && value != nullptr)
        {
            o.rates = numbers (value);
            ++i;
        }
        else
            return false;
    }
    return o.first >= 0 && o.last >= o.first && ! o.blocks.empty() && ! o.rates.empty();
}

struct Event
{
    double seconds;
    int status, note;
};

constexpr Event phrase[] {
    { 0.00, 0x90, 48 }, { 0.00, 0x90, 52 }, { 0.00, 0x90, 55 }, { 0.40, 0x90, 28 },
    { 0.90, 0x80, 48 }, { 0.90, 0x80, 52 }, { 0.90, 0x80, 55 }, { 1.40, 0x80, 28 },
};
constexpr double phraseSeconds = 2.2;
constexpr double moveSeconds = 0.6;

/** Knobs turned half-way through with --moves: table, unison, warp, spread, filter types and
    cutoff, tone, noise colour, glide and the effect mixes. */
void turnKnobs (host::Instance& inst)
{
    const std::pair<const char*, float> moves[] {
        { "a_tab", 7 }, { "a_uni", 5 }, { "a_vrid", 0.4f }, { "a_sprid", 0.9f }, { "b_niva", 0.5f }, { "f1_typ", 3 },
        { "f2_typ", 6 }, { "f1_frek", 900.0f }, { "f1_res", 0.6f }, { "brusfarg", 0.8f }, { "brus", 0.2f },
        { "glid", 0.05f }, { "driv", 0.5f }, { "dl_ton", 0.3f }, { "ch_mix", 0.4f }, { "rv_mix", 0.3f },
    };
    for (const auto& [id, value] : moves)
        inst.setParameter (id, value);
}

uint64_t fnv (uint64_t h, const std::vector<float>& x)
{
    for (float v : x)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

/** The fingerprint of one program's phrase; 0 when the plug-in or the preset cannot be loaded. */
uint64_t render (int program, int block, double rate, bool moves)
{
    host::Instance inst (rate, block);
    if (! inst.valid()
        || ! host::restorePreset (inst, std::string (VINDRA_LV2_URI) + ":preset" + std::to_string (program + 1)))
        return 0;

    const auto total = (uint32_t) (phraseSeconds * rate);
    const double beatsPerSample = 2.0 / rate; // 120 BPM
    uint64_t h = 0xCBF29CE484222325ull;
    size_t next = 0;
    bool moved = ! moves;
    for (uint32_t done = 0; done < total;)
    {
        const uint32_t n = std::min ((uint32_t) block, total - done);
        // Events go in time order: the position and any knob turns at the block's start, then notes.
        inst.position (120.0, done * beatsPerSample);
        if (! moved && done + n > (uint32_t) (moveSeconds * rate))
        {
            turnKnobs (inst);
            moved = true;
        }
        for (; next < std::size (phrase) && (uint32_t) (phrase[next].seconds * rate) < done + n; ++next)
        {
            const auto at = (uint32_t) (phrase[next].seconds * rate);
            inst.midi (at > done ? at - done : 0, { (uint8_t) phrase[next].status, (uint8_t) phrase[next].note, 100 });
        }
        inst.run (n);
        h = fnv (fnv (h, inst.left), inst.right);
        done += n;
    }
    return h;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    if (! parse (argc, argv, o))
    {
        std::fprintf (stderr, "usage: %s [--programs FIRST-LAST] [--blocks 64,511] [--rates 48000,96000] [--moves]\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (double rate : o.rates)
        for (int block : o.blocks)
            for (int p = o.first; p <= o.last; ++p)
            {
                const uint64_t h = render (p, block, rate, o.moves);
                failures += h == 0;
                std::printf ("program %3d  block %4d  rate %6.0f%s  %016llx\n", p, block, rate, o.moves ? "  moves" : "",
                             (unsigned long long) h);
                std::fflush (stdout);
            }
    return failures == 0 ? 0 : 1;
}
