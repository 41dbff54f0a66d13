/*
 * Builds presets.ttl out of the manifest: the prefixes, a description of the state key, one
 * pset:Bank per distinct category, then every preset body, cut from the manifest with a pset:bank
 * line added before its state. In the manifest each preset keeps only its URI, its type, the
 * plug-in it applies to and an rdfs:seeAlso naming presets.ttl. Presets must be numbered 1, 2, …
 * in program order, one for each category entry, or expect stops the build.
 */
#include "Edits.h"

#include <algorithm>

namespace bundle
{
namespace
{
const char* const prefixes[] = {
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .",
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .",
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .",
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .",
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .",
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .",
};

/** Bank URIs are numbered in the order the categories first appear in the bank. */
std::string bankUri (const std::string& pluginUri, size_t bank) { return "<" + pluginUri + ":bank" + std::to_string (bank + 1) + ">"; }
} // namespace

Lines movePresetsToTheirFile (Lines& manifest, const std::string& pluginUri, const std::vector<std::string>& categories)
{
    Lines presets (std::begin (prefixes), std::end (prefixes));
    presets.push_back ("");

    // The state key of a preset body: the factory program it applies.
    presets.insert (presets.end(), {
        "<" + pluginUri + ":Program>",
        "\ta rdf:Property ;",
        "\trdfs:label \"program\" ;",
        "\trdfs:comment \"The number of the factory program a preset applies, counted from 0.\" ;",
        "\trdfs:range xsd:int .",
        "" });

    // These are the distinct categories in first-seen order; categories {Bass, Lead, Bass} give
    // Bass as bank1 and Lead as bank2.
    std::vector<std::string> banks;
    for (const auto& category : categories)
        if (std::find (banks.begin(), banks.end(), category) == banks.end())
            banks.push_back (category);
    for (size_t b = 0; b < banks.size(); ++b)
        presets.insert (presets.end(), {
            bankUri (pluginUri, b),
            "\ta pset:Bank ;",
            "\trdfs:label \"" + banks[b] + "\" .",
            "" });

    const std::string presetStart = "<" + pluginUri + ":preset";
    Lines out;
    size_t moved = 0;
    for (size_t i = 0; i < manifest.size(); ++i)
    {
        if (! startsWith (manifest[i], presetStart))
        {
            out.push_back (manifest[i]);
            continue;
        }
        // One preset: its URI line up to the line that ends the statement.
        const size_t number = std::stoul (manifest[i].substr (presetStart.size()));
        // Preset N must be the Nth one met, so categories[moved] is its own program's category.
        expect (number == moved + 1 && moved < categories.size(), "preset " + std::to_string (number) + " out of program order");
        const auto bank = (size_t) (std::find (banks.begin(), banks.end(), categories[moved]) - banks.begin());

        out.insert (out.end(), { manifest[i], "\ta pset:Preset ;", "\tlv2:appliesTo <" + pluginUri + "> ;", "\trdfs:seeAlso <presets.ttl> ." });
        bool inBank = false;
        // Copying starts at the URI line and ends after the first line ending in " ."; i stays on
        // that line, so the outer ++i resumes after the statement.
        for (; i < manifest.size(); ++i)
        {
            const std::string& line = manifest[i];
            if (startsWith (line, "\tstate:state "))
            {
                // The bank line goes just before state:state, inside the preset's still-open
                // statement.
                presets.push_back ("\tpset:bank " + bankUri (pluginUri, bank) + " ;");
                inBank = true;
            }
            presets.push_back (line);
            if (line.size() >= 2 && line.compare (line.size() - 2, 2, " .") == 0)
                break;
        }
        expect (inBank, "preset " + std::to_string (number) + " without a state");
        presets.push_back ("");
        ++moved;
    }
    expect (moved == categories.size(), std::to_string (moved) + " presets in the manifest for " + std::to_string (categories.size()) + " programs");

    // If any expect above throws, the manifest is left untouched, because out is local.
    manifest = out;
    return presets;
}
} // namespace bundle
