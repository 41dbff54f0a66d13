/*
 * Builds the "Adjective Noun" program names: two fixed word lists, plus a hash of the program's
 * index and category that picks one word from each list.
 */
#include "ProgramNames.h"

#include "engine/Rng.h"

namespace vn::presetgen
{
const char* const kAdj[30] = {
    "Tung", "Våt", "Kall", "Rostig", "Svart", "Djup", "Smord", "Het", "Grå", "Blank",
    "Sliten", "Rå", "Tät", "Mörk", "Ljus", "Snabb", "Lång", "Kort", "Bred", "Smal",
    "Mjuk", "Hård", "Sjuk", "Fet", "Trött", "Vaken", "Nattlig", "Isig", "Ångande", "Dammig"
};

const char* const kNoun[36] = {
    "Vindra", "Kolv", "Ventil", "Smedja", "Kedja", "Valsverk", "Ånga", "Vägg", "Golv", "Hall",
    "Rör", "Nit", "Bult", "Lager", "Drivaxel", "Remskiva", "Press", "Svets", "Gnista", "Spole",
    "Kondensor", "Kompressor", "Fläkt", "Kran", "Dimma", "Puls", "Signal", "Kärna", "Hamn", "Kaj",
    "Dykare", "Skrov", "Propeller", "Fyr", "Tunnel", "Schakt"
};

juce::String makeName (const char* const* adjectives, int adjectiveCount,
                       const char* const* nouns, int nounCount, int i, int c)
{
    // Unsigned 32-bit throughout: the products wrap, and the remainders must never go negative.
    const uint32_t index = (uint32_t) i;
    const uint32_t category = (uint32_t) c;
    const uint32_t a = lowbias32 (index * 7919u + category);
    // The noun index adds the raw index after hashing, while the adjective index is only hashed;
    // both are reduced modulo the counts passed in, which must be nonzero and no larger than the
    // lists. Repeated names are left for makeNamesUnique.
    const uint32_t n = lowbias32 (category * 3u + index * 104729u) + index;

    return juce::String::fromUTF8 (adjectives[a % (uint32_t) adjectiveCount]) + " "
         + juce::String::fromUTF8 (nouns[n % (uint32_t) nounCount]);
}
} // namespace vn::presetgen
