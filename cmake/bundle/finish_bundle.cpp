// Finishes the bundle description the framework writes at build time: typed parameters with
// units and plain-valued scale points, a description that validates, and the factory presets in
// their own file, each in the bank of its category.
//
// usage: finish_bundle <bundle folder> <plug-in URI>

#include "Edits.h"

#include "core/VindraProcessor.h"
#include "presets/Preset.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: finish_bundle <bundle folder> <plug-in URI>\n";
        return 2;
    }
    const std::string folder = argv[1], pluginUri = argv[2];
    try
    {
        // The processor's parameter state starts a timer, which needs the message system.
        juce::ScopedJuceInitialiser_GUI juce;
        VindraProcessor processor;

        auto dsp = bundle::readLines (folder + "/dsp.ttl");
        bundle::finishPluginDescription (dsp, bundle::hostTypes (processor));

        auto ui = bundle::readLines (folder + "/ui.ttl");
        bundle::finishUiDescription (ui);

        std::vector<std::string> categories;
        for (const auto& preset : vn::presets())
            categories.push_back (preset.category.toStdString());
        auto manifest = bundle::readLines (folder + "/manifest.ttl");
        const auto presets = bundle::movePresetsToTheirFile (manifest, pluginUri, categories);

        bundle::writeLines (folder + "/dsp.ttl", dsp);
        bundle::writeLines (folder + "/ui.ttl", ui);
        bundle::writeLines (folder + "/presets.ttl", presets);
        bundle::writeLines (folder + "/manifest.ttl", manifest);
    }
    catch (const std::exception& e)
    {
        std::cerr << "finish_bundle: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
