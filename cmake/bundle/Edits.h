#pragma once

// The edits that turn the framework's generated bundle description into one that validates and
// tells hosts what they need: typed parameters, the MIDI output, and presets in their banks.

#include "ParameterTypes.h"
#include "TtlLines.h"

#include <map>
#include <string>
#include <vector>

namespace bundle
{
/** dsp.ttl: parameter atom types and units in place of port properties, scale points at the
    plain values they stand for, the plug-in as a doap:Project with its licence, a description
    and a one-line comment, no empty maintainer e-mail, MIDI events declared on the atom output. */
void finishPluginDescription (Lines& dsp, const std::map<std::string, HostType>& types);

/** ui.ttl: only extension data in lv2:extensionData, only features in lv2:optionalFeature. */
void finishUiDescription (Lines& ui);

/** Moves the preset bodies out of manifest.ttl into the returned presets.ttl, which the
    manifest names by rdfs:seeAlso; each preset joins the bank of its category (one category
    per program, in program order), and the state key the presets use is described. */
Lines movePresetsToTheirFile (Lines& manifest, const std::string& pluginUri, const std::vector<std::string>& categories);
} // namespace bundle
