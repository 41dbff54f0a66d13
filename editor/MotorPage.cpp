/*
 * Builds the engine page: two wavetable chambers with live views, the hub, noise, drive and voice
 * cards, two filters with their routing, and the amp envelope. buildChamber and buildFilter each
 * fill one indexed entry with pointers that resized() later dereferences. resized() places
 * everything at fixed design coordinates and finishes with placeDice().
 */
#include "editor/MotorPage.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"

#include <algorithm>

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

constexpr int knobW = 58, knobH = 62;

// Lays knobs out left to right: each takes a cell of width min(cell, what is left of width)
// and sits centred in it.
template <size_t N>
void layRow (const std::array<Knob*, N>& row, int x0, int width, int cell, int y)
{
    // When cell times count fits in width, each knob is centred in a full cell. Once the width
    // runs short, later cells shrink to what is left, down to zero.
    int x = x0, left = width;
    for (auto* k : row)
    {
        const int w = std::min (cell, left);
        k->setBounds (x + (w - knobW) / 2, y, knobW, knobH);
        x += w;
        left -= w;
    }
}

// Chamber cards are 250 high, so B starts 8 below A; filter cards are 150 high with the same gap.
constexpr int chamberTop[2] = { 0, 258 };
constexpr int filterTop[2] = { 0, 158 };
} // namespace

MotorPage::MotorPage (VindraProcessor& p)
    : Page (p), waveA (p, 0), waveB (p, 1)
{
    buildChamber (0);
    buildChamber (1);

    // Each view lies above its chamber's card.
    addAndMakeVisible (waveA);
    addAndMakeVisible (waveB);

    hubCard = card ("NAV", {});
    // The hub knobs are listed in the order layRow places them, left to right.
    hubKnobs = { knob ("nav_kvot", "KVOT", PelkColours::concrete, sprak::trU ("Navets frekvens i förhållande till tonen.")),
                 knob ("nav_a", utf8 ("NAV → A"), PelkColours::concrete, {}),
                 knob ("nav_b", utf8 ("NAV → B"), PelkColours::concrete, {}),
                 knob ("b_till_a", utf8 ("B → A"), PelkColours::concrete, sprak::trU ("Kammare B fasmodulerar kammare A.")) };

    noiseCard = card ("BRUS", {});
    noiseKnobs = { knob ("brus", utf8 ("NIVÅ"), PelkColours::steel, {}),
                   knob ("brusfarg", utf8 ("FÄRG"), PelkColours::steel, {}) };

    driveCard = card ("DRIV", {});
    driveType = combo ("driv_typ", {});
    drive = knob ("driv", "DRIV", PelkColours::concrete, {});

    voicesCard = card (utf8 ("RÖSTER"), {});
    voiceMode = combo ("rostlage", sprak::trU ("POLY, MONO eller LEGATO (glider utan att starta om envelopen)."));
    voiceKnobsTop = { knob ("glid", "GLID", PelkColours::sodium, {}),
                      knob ("bojning", utf8 ("BÖJNING"), PelkColours::sodium, {}),
                      knob ("poly", "POLY", PelkColours::sodium, {}) };
    voiceKnobsBottom = { knob ("niva", utf8 ("NIVÅ"), PelkColours::sodium, {}),
                         knob ("anslag", "ANSLAG", PelkColours::sodium, {}) };

    buildFilter (0);
    buildFilter (1);

    routing = combo ("rutt", sprak::trU ("SERIE: filter 1 sen 2. PARALLELL: båda på samma signal."));
    ampCard = card ("AMP", {});

    // These section keys go to the processor's randomise call when a die is clicked.
    dice (*chambers[0].card, "a", PelkColours::sodium);
    dice (*chambers[1].card, "b", PelkColours::cold);
    dice (*hubCard, "nav", PelkColours::concrete);
    dice (*noiseCard, "brus", PelkColours::steel);
    dice (*driveCard, "driv", PelkColours::concrete);
    dice (*filters[0].card, "f1", PelkColours::cold);
    dice (*filters[1].card, "f2", PelkColours::cold);
    dice (*ampCard, "amp", PelkColours::sodium);

    // Made after the dice; placeDice() brings the dice back to the front on every layout.
    ampKnobs = { knob ("amp_a", "ATTACK", PelkColours::sodium, {}),
                 knob ("amp_d", "DECAY", PelkColours::sodium, {}),
                 knob ("amp_s", "SUSTAIN", PelkColours::sodium, {}),
                 knob ("amp_r", "RELEASE", PelkColours::sodium, {}) };
}

MotorPage::~MotorPage() = default;

void MotorPage::buildChamber (int index)
{
    const auto colour = index == 0 ? PelkColours::sodium : PelkColours::cold;
    // Parameter ids come from vn::oid with the chamber index and a word; the same words serve both
    // chambers.
    const auto id = [index] (const char* word) { return vn::oid (index, word); };
    auto& c = chambers[index];

    c.card = card (index == 0 ? "KAMMARE A" : "KAMMARE B", {});
    c.table = combo (id ("tab"), sprak::trU ("Vilken vågtabell. Alla 24 är framräknade i VINDRA."));
    c.warpMode = combo (id ("vrid"), sprak::trU ("Vridning av fasen: BÖJ, SPEGEL, SYNK eller KVANT."));
    c.position = knob (id ("pos"), "POSITION", colour, sprak::trU ("Var i tabellen: 64 bildrutor som glider in i varandra."));
    c.warpAmount = knob (id ("vridm"), "VRID", colour, {});
    c.row = { knob (id ("niva"), utf8 ("NIVÅ"), colour, {}),
              knob (id ("okt"), "OKTAV", colour, {}),
              knob (id ("semi"), "HALVTON", colour, {}),
              knob (id ("fin"), "FIN", colour, {}),
              knob (id ("uni"), "UNISON", colour, sprak::trU ("1–7 röster per ton.")),
              knob (id ("det"), "DETUNE", colour, {}),
              knob (id ("sprid"), "STEREO", colour, {}) };
}

void MotorPage::buildFilter (int index)
{
    const auto id = [index] (const char* word) { return vn::fid (index, word); };
    auto& f = filters[index];

    f.card = card (index == 0 ? "FILTER 1" : "FILTER 2", {});
    f.type = combo (id ("typ"), sprak::trU ("LP 12/24, BP, HP, NOTCH, STEGE (fyrpolig), KAM (stämd) eller FORMANT (vokaler)."));
    f.row = { knob (id ("frek"), "FREKVENS", PelkColours::cold, {}),
              knob (id ("res"), "RESONANS", PelkColours::cold, {}),
              knob (id ("env"), "ENV 2", PelkColours::cold, {}),
              knob (id ("key"), "TANGENT", PelkColours::cold, {}) };
}

void MotorPage::resized()
{
    for (int k = 0; k < 2; ++k)
    {
        const int y0 = chamberTop[k];
        auto& c = chambers[k];
        c.card->setBounds (0, y0, 430, 250);
        c.table->setBounds (208, y0 + 30, 212, 24);
        c.warpMode->setBounds (208, y0 + 60, 82, 24);
        c.position->setBounds (298, y0 + 58, knobW, knobH);
        c.warpAmount->setBounds (360, y0 + 58, knobW, knobH);
        // Seven 58-wide cells use 406 of the 410 units, so the knobs abut at x 10, 68, 126 and on,
        // with no gap.
        layRow (c.row, 10, 410, 58, y0 + 125);
    }
    // Each view takes its chamber card's top-left, left of the table box at 208.
    waveA.setBounds (10, chamberTop[0] + 30, 190, 88);
    waveB.setBounds (10, chamberTop[1] + 30, 190, 88);

    hubCard->setBounds (440, 0, 320, 110);
    // Four 74-wide cells fill the 296 units exactly; the knobs sit 8 into each cell, at 460, 534,
    // 608 and 682.
    layRow (hubKnobs, 452, 296, 74, 34);

    noiseCard->setBounds (440, 118, 150, 110);
    // Two 64-wide cells use 128 of the 130 units; the knobs sit at 453 and 517.
    layRow (noiseKnobs, 450, 130, 64, 152);

    driveCard->setBounds (598, 118, 162, 110);
    driveType->setBounds (610, 154, 80, 24);
    drive->setBounds (696, 152, knobW, knobH);

    voicesCard->setBounds (440, 236, 320, 280);
    voiceMode->setBounds (452, 272, 110, 24);
    layRow (voiceKnobsTop, 452, 296, 74, 310);
    // The second row is 78 below the first, clearing the top knobs' 62-high boxes.
    layRow (voiceKnobsBottom, 452, 296, 74, 388);

    for (int k = 0; k < 2; ++k)
    {
        const int y0 = filterTop[k];
        auto& f = filters[k];
        f.card->setBounds (770, y0, 320, 150);
        // With the card's right edge at 1090, the box spans 944 to 1050, clear of the die at 1058.
        f.type->setBounds (f.card->getRight() - 146, y0 + 6, 106, 22);
        layRow (f.row, 782, 296, 74, y0 + 42);
    }
    // The routing box sits in the second filter card's bottom-left: x 782, y 278 for a card from
    // 158 to 308.
    routing->setBounds (filters[1].card->getX() + 12, filters[1].card->getBottom() - 30, 110, 22);

    ampCard->setBounds (770, 316, 320, 200);
    // The row is placed relative to the card top, so the knobs move with the amp card.
    layRow (ampKnobs, 782, 296, 74, ampCard->getY() + 42);

    placeDice();
}
