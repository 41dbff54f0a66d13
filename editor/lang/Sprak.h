#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/SoundNames.h"
#include "editor/lang/Locale.h"

#include <string>
#include <unordered_map>

// The editor's texts are written in Swedish; this module decides whether they are shown in
// Swedish or English, and translates them. Message thread only.
namespace sprak
{
// One row of the translation table: the Swedish text and its English text, both UTF-8.
struct Rad
{
    const char* svenska;
    const char* engelska;
};

extern const Rad kOrdlista[];
extern const int kOrdlistaRader;

// The editor's texts that read the same in both languages ("CHORUS", "MIX", "LFO 1", ...). They
// have no row; they are listed so that a check of the English editor can tell them from a
// Swedish text that lacks its row.
extern const char* const kSammaPaBada[];
extern const int kSammaPaBadaAntal;

// The about card's story: the three table rows around the two highlighted words, which read the
// same in both languages. The last row is looked up with a leading blank (after "VINDRA").
inline constexpr const char* kHistoriaDel1 = "Nedanför kraftverket, där älven möter havet, ligger ett gammalt båtvarv som alla här bara kallar ";
inline constexpr const char* kHistoriaOrd  = "Quellsal";
inline constexpr const char* kHistoriaDel2 = ".\n\nI slipen där man förr bytte bordgångar står nu lödstationer, oscilloskop och en radio som aldrig stängs av. Vi bygger ljud som varvet byggde båtar: långsamt, för hand, så att de håller.\n\nNär strömmen från kraftverket sjunger i ledningarna en vinternatt låter det nästan som ett instrument. Det ljudet ville vi fånga.\n\n";
inline constexpr const char* kHistoriaDel3 = "är en polyfon vågtabellsynt med två kammare, 24 framräknade vågtabeller, två filter, ett stegverk och sexton sladdar, byggd för att låta bra från första tonen.";

// English flag (true = English); set on first use from the locale environment.
bool& lage();
// Set once the choice has been loaded from the settings file or made by a click; never cleared.
bool& laddat();
// English is shown only when both flags are set.
bool engelskt();

// Swedish text (UTF-8 bytes) to English text; built from kOrdlista on first use, first row wins.
const std::unordered_map<std::string, const char*>& karta();

juce::String tr (const juce::String& text);
juce::String trU (const char* utf8);   // a null pointer counts as the empty text

// The marks randomise and spin append to a sound's name; they pile up in any order.
inline constexpr const auto& kNamnmarken = vn::nameMarks;

// The name without its trailing marks.
inline juce::String utanMarken (const juce::String& name) { return vn::withoutMarks (name); }

// A sound's name as the editor shows it: the name itself (translated only when it is a key of the
// table, as every shown text), with the marks that randomise and spin append, " (slump)" and
// " (snurrad)", translated. The stored name keeps the Swedish marks.
juce::String visatNamn (const juce::String& name);

// Translates the texts stored in root and all its descendants (English mode only).
void oversattAllt (juce::Component& root);

// Rereads the choice from the settings file; an empty or missing value leaves it to the locale
// environment read through miljo.
void laddaOm (const MiljoLasare& miljo);
void laddaOm();

// The settings file: "QUELLSAL.settings" in ".config/Zelmora" under the home folder.
juce::PropertiesFile::Options installningar();
juce::File installningsFil();
// Moves the home folder the settings file lives under; an empty File restores the user's home.
// Lets tests keep away from the real settings.
void sattHemkatalog (const juce::File& hem);

// Stores the choice at once ("en" or "sv"); a failed write is not reported.
void sparaVal (bool engelska);
// The language button's click: flips the language, marks it loaded and stores it. Returns the
// new English flag.
bool vaxla();

// The two-language button of the editor window: "SV | EN", the language in force lit.
class Knapp : public juce::Button
{
public:
    Knapp();
    ~Knapp() override = default;

    juce::Colour onColour { 0xffff8a1f };
    juce::Colour offColour { 0xff8b8e91 };
    juce::Colour edgeColour { 0xff34383b };

protected:
    void paintButton (juce::Graphics&, bool isMouseOver, bool isDown) override;
};
} // namespace sprak
