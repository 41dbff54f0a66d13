#include "Edits.h"

namespace bundle
{
namespace
{
    // What hosts show about the plug-in: a one-line comment in their lists, a few sentences where
    // they describe it, and the licence every binary built on the GPL-3 JUCE modules carries.
    const char* const oneLine = "Polyphonic wavetable synthesizer with two wavetable chambers, a phase-modulating hub "
                                "oscillator, two filters, a step sequencer and effects.";
    const char* const sentences =
        "VINDRA is a polyphonic wavetable synthesizer by Zelmora AUDIO. Two chambers read 24 wavetables it "
        "computes itself, each with up to seven unison voices and phase-modulated by a third oscillator, the hub; "
        "noise, two multi-mode filters and a drive stage follow. Three envelopes, two LFOs, a 16-step sequencer, "
        "a 16-slot modulation matrix and eight macros move the sound, and chorus, delay and reverb finish it. "
        "It comes with 297 factory programs in 14 categories and its own editor window.";
    const char* const licence = "http://spdx.org/licenses/GPL-3.0-or-later";
} // namespace

void finishPluginDescription (Lines& dsp, const std::map<std::string, HostType>& types)
{
    Lines out;
    std::string parameter; // id of the parameter block being read, empty outside one
    const HostType* type = nullptr; // its host type
    size_t typed = 0, pointsSet = 0, pointsExpected = 0, withPoints = 0, maximaMended = 0;
    size_t point = 0; // the next scale point of the block
    bool project = false, described = false, midiOut = false, atomOutput = false;

    for (size_t i = 0; i < dsp.size(); ++i)
    {
        const std::string& line = dsp[i];
        if (startsWith (line, "plug:") && i + 1 < dsp.size() && dsp[i + 1] == "\ta lv2:Parameter ;")
        {
            parameter = line.substr (5);
            const auto found = types.find (parameter);
            expect (found != types.end(), "parameter " + parameter + " unknown to the processor");
            type = &found->second;
            point = 0;
            pointsExpected += type->scalePoints.size();
            withPoints += type->scalePoints.empty() ? 0 : 1;
        }
        else if (line.empty())
            parameter.clear();

        if (! parameter.empty() && line == "\trdfs:range atom:Float ;")
        {
            out.push_back ("\trdfs:range " + type->range + " ;");
            if (! type->unit.empty())
                out.push_back ("\tunits:unit " + type->unit + " ;");
            ++typed;
            continue;
        }
        // Before its scale points the framework ends the maximum with a stray tab.
        if (! parameter.empty() && startsWith (line, "\tlv2:maximum ") && line.size() > 3
            && line.compare (line.size() - 3, 3, "\t ;") == 0)
        {
            out.push_back (line.substr (0, line.size() - 3) + " ;");
            ++maximaMended;
            continue;
        }
        // A scale point's value is written normalised; hosts send the plain value it stands for.
        if (! parameter.empty() && startsWith (line, "\t\trdf:value "))
        {
            expect (point < type->scalePoints.size(), "scale point " + std::to_string (point) + " of " + parameter);
            const auto& expected = type->scalePoints[point++];
            expect (out.back() == "\t\trdfs:label \"" + expected.label + "\" ;", "scale point " + expected.label + " of " + parameter);
            out.push_back ("\t\trdf:value " + std::to_string (expected.value) + " ;");
            ++pointsSet;
            continue;
        }
        // Port properties belong to ports; for parameters the atom type above tells hosts
        // about toggles and whole numbers, and the scale points label the choices.
        if (! parameter.empty() && startsWith (line, "\tlv2:portProperty "))
            continue;
        // The framework writes the maintainer's e-mail even when there is none, as an empty
        // URI, which resolves to this file.
        if (line == "\t\tfoaf:mbox <> ;")
            continue;
        // The framework writes the product name as the description.
        if (startsWith (line, "\tdoap:description "))
        {
            out.push_back (std::string ("\tdoap:description \"") + sentences + "\" ;");
            out.push_back (std::string ("\trdfs:comment \"") + oneLine + "\" ;");
            out.push_back (std::string ("\tdoap:license <") + licence + "> ;");
            described = true;
            continue;
        }
        if (line == "\ta lv2:InstrumentPlugin ;")
        {
            out.push_back ("\ta lv2:InstrumentPlugin , doap:Project ;");
            project = true;
            continue;
        }

        // Incoming MIDI stays in the processor's buffer and goes out on the atom output.
        if (line == "\t\ta lv2:OutputPort , atom:AtomPort ;")
            atomOutput = true;
        else if (line == "\t] , [")
            atomOutput = false;
        out.push_back (line);
        if (atomOutput && line == "\t\tatom:supports" && i + 1 < dsp.size() && dsp[i + 1] != "\t\t\tmidi:MidiEvent ,")
        {
            out.push_back ("\t\t\tmidi:MidiEvent ,");
            midiOut = true;
        }
    }

    expect (typed == types.size(), "typed " + std::to_string (typed) + " of " + std::to_string (types.size()) + " parameters");
    expect (pointsSet == pointsExpected, "set " + std::to_string (pointsSet) + " of " + std::to_string (pointsExpected) + " scale points");
    expect (maximaMended == withPoints, "mended " + std::to_string (maximaMended) + " of " + std::to_string (withPoints) + " maxima before scale points");
    expect (project, "plug-in class line");
    expect (described, "plug-in description line");
    expect (midiOut, "atom output port without MIDI events");
    dsp = out;
}
} // namespace bundle
