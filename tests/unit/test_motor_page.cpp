/*
 * Tests the motor page against a table of its 51 controls and 9 cards, building a fresh
 * VindraProcessor and MotorPage in SetUp with the Swedish language selected. Controls are found by
 * kind and exact rectangle rather than by creation order, so each table row must match exactly one
 * knob or combo box. Binding is checked by taking every parameter's normalised value, moving the
 * control to one end of its range and comparing, which also catches writes to any other parameter.
 * The fixture saves the global language flags and restores them after each test, since the English
 * test changes them.
 */
#include "core/VindraProcessor.h"
#include "editor/MotorPage.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Captions and tooltips contain non-ASCII letters, so the literals are decoded as UTF-8 before
// they are compared.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

enum class Kind { knob, box };

struct Row
{
    const char* id;
    Kind kind;
    juce::Rectangle<int> bounds;
    const char* caption;   // knobs only
    juce::Colour colour;   // knobs only
    // An empty string means the control should have an empty tooltip.
    const char* tooltip;   // Swedish source; empty for none
};

// none is a default colour for rows whose colour is never checked.
const juce::Colour sodium = PelkColours::sodium, cold = PelkColours::cold,
                   concrete = PelkColours::concrete, steel = PelkColours::steel, none;

// Every knob is 58 by 62, so a row gives only its position.
#define KNOB(id, x, y, caption, colour, tip) Row { id, Kind::knob, { x, y, 58, 62 }, caption, colour, tip }
// Boxes have no caption or arc colour, so those fields are filled with values that are never
// checked.
#define BOX(id, x, y, w, h, tip) Row { id, Kind::box, { x, y, w, h }, "", none, tip }

// The chamber tips are shared by chambers A and B, and tipFilter by both filters.
const char* const tipTab = "Vilken vågtabell. Alla 24 är framräknade i VINDRA.";
const char* const tipVrid = "Vridning av fasen: BÖJ, SPEGEL, SYNK eller KVANT.";
const char* const tipPos = "Var i tabellen: 64 bildrutor som glider in i varandra.";
const char* const tipUni = "1–7 röster per ton.";
const char* const tipFilter = "LP 12/24, BP, HP, NOTCH, STEGE (fyrpolig), KAM (stämd) eller FORMANT (vokaler).";

// Every control of the page: parameter id -> kind -> rectangle, with its caption, arc colour
// and tooltip.
const Row controls[] = {
    BOX ("a_tab", 208, 30, 212, 24, tipTab),
    BOX ("a_vrid", 208, 60, 82, 24, tipVrid),
    KNOB ("a_pos", 298, 58, "POSITION", sodium, tipPos),
    KNOB ("a_vridm", 360, 58, "VRID", sodium, ""),
    KNOB ("a_niva", 10, 125, "NIVÅ", sodium, ""),
    KNOB ("a_okt", 68, 125, "OKTAV", sodium, ""),
    KNOB ("a_semi", 126, 125, "HALVTON", sodium, ""),
    KNOB ("a_fin", 184, 125, "FIN", sodium, ""),
    KNOB ("a_uni", 242, 125, "UNISON", sodium, tipUni),
    KNOB ("a_det", 300, 125, "DETUNE", sodium, ""),
    KNOB ("a_sprid", 358, 125, "STEREO", sodium, ""),

    BOX ("b_tab", 208, 288, 212, 24, tipTab),
    BOX ("b_vrid", 208, 318, 82, 24, tipVrid),
    KNOB ("b_pos", 298, 316, "POSITION", cold, tipPos),
    KNOB ("b_vridm", 360, 316, "VRID", cold, ""),
    KNOB ("b_niva", 10, 383, "NIVÅ", cold, ""),
    KNOB ("b_okt", 68, 383, "OKTAV", cold, ""),
    KNOB ("b_semi", 126, 383, "HALVTON", cold, ""),
    KNOB ("b_fin", 184, 383, "FIN", cold, ""),
    KNOB ("b_uni", 242, 383, "UNISON", cold, tipUni),
    KNOB ("b_det", 300, 383, "DETUNE", cold, ""),
    KNOB ("b_sprid", 358, 383, "STEREO", cold, ""),

    KNOB ("nav_kvot", 460, 34, "KVOT", concrete, "Navets frekvens i förhållande till tonen."),
    KNOB ("nav_a", 534, 34, "NAV → A", concrete, ""),
    KNOB ("nav_b", 608, 34, "NAV → B", concrete, ""),
    KNOB ("b_till_a", 682, 34, "B → A", concrete, "Kammare B fasmodulerar kammare A."),
    KNOB ("brus", 453, 152, "NIVÅ", steel, ""),
    KNOB ("brusfarg", 517, 152, "FÄRG", steel, ""),
    BOX ("driv_typ", 610, 154, 80, 24, ""),
    KNOB ("driv", 696, 152, "DRIV", concrete, ""),
    BOX ("rostlage", 452, 272, 110, 24, "POLY, MONO eller LEGATO (glider utan att starta om envelopen)."),
    KNOB ("glid", 460, 310, "GLID", sodium, ""),
    KNOB ("bojning", 534, 310, "BÖJNING", sodium, ""),
    KNOB ("poly", 608, 310, "POLY", sodium, ""),
    KNOB ("niva", 460, 388, "NIVÅ", sodium, ""),
    KNOB ("anslag", 534, 388, "ANSLAG", sodium, ""),

    BOX ("f1_typ", 944, 6, 106, 22, tipFilter),
    KNOB ("f1_frek", 790, 42, "FREKVENS", cold, ""),
    KNOB ("f1_res", 864, 42, "RESONANS", cold, ""),
    KNOB ("f1_env", 938, 42, "ENV 2", cold, ""),
    KNOB ("f1_key", 1012, 42, "TANGENT", cold, ""),
    BOX ("f2_typ", 944, 164, 106, 22, tipFilter),
    KNOB ("f2_frek", 790, 200, "FREKVENS", cold, ""),
    KNOB ("f2_res", 864, 200, "RESONANS", cold, ""),
    KNOB ("f2_env", 938, 200, "ENV 2", cold, ""),
    KNOB ("f2_key", 1012, 200, "TANGENT", cold, ""),
    BOX ("rutt", 782, 278, 110, 22, "SERIE: filter 1 sen 2. PARALLELL: båda på samma signal."),

    KNOB ("amp_a", 790, 358, "ATTACK", sodium, ""),
    KNOB ("amp_d", 864, 358, "DECAY", sodium, ""),
    KNOB ("amp_s", 938, 358, "SUSTAIN", sodium, ""),
    KNOB ("amp_r", 1012, 358, "RELEASE", sodium, ""),
};

struct CardRow
{
    const char* title;
    juce::Rectangle<int> bounds;
    // Cards without a die, such as RÖSTER, are skipped when dice are paired with cards.
    bool hasDice;
    juce::Colour diceColour;
};

// In the order the page creates them (dice in this order too).
const CardRow cardTable[] = {
    { "KAMMARE A", { 0, 0, 430, 250 }, true, sodium },
    { "KAMMARE B", { 0, 258, 430, 250 }, true, cold },
    { "NAV", { 440, 0, 320, 110 }, true, concrete },
    { "BRUS", { 440, 118, 150, 110 }, true, steel },
    { "DRIV", { 598, 118, 162, 110 }, true, concrete },
    { "RÖSTER", { 440, 236, 320, 280 }, false, none },
    { "FILTER 1", { 770, 0, 320, 150 }, true, cold },
    { "FILTER 2", { 770, 158, 320, 150 }, true, cold },
    { "AMP", { 770, 316, 320, 200 }, true, sodium },
};

// Normalised values in parameter-list order, so index i here and in idAt name the same parameter.
std::vector<float> allValues (VindraProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getValue());
    return v;
}

juce::String idAt (VindraProcessor& p, size_t index)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[(int) index])->paramID;
}

struct MotorPageTest : ::testing::Test
{
    void SetUp() override
    {
        // The global language flags are saved here and restored in TearDown, so no test leaks its
        // language into the next.
        savedEnglish = sprak::lage();
        savedLoaded = sprak::laddat();
        // Forces Swedish so captions and tooltips match the Swedish table.
        sprak::lage() = false;
        page = std::make_unique<MotorPage> (proc);
        page->setBounds (0, 0, 1090, 516);
    }
    void TearDown() override
    {
        // The page is destroyed before the flags are restored, so it never sees them change.
        page.reset();
        sprak::lage() = savedEnglish;
        sprak::laddat() = savedLoaded;
    }

    // The one control of the given kind at the given rectangle, or null.
    juce::Component* controlAt (Kind kind, juce::Rectangle<int> bounds, int& matches) const
    {
        // Every control is scanned and the matches counted; the last match is returned, and
        // callers require exactly one so that overlapping controls are caught.
        juce::Component* found = nullptr;
        matches = 0;
        if (kind == Kind::knob)
        {
            for (auto& k : page->knobs)
                if (k->getBounds() == bounds)
                    found = k.get(), ++matches;
        }
        else
        {
            for (auto& c : page->combos)
                if (c->getBounds() == bounds)
                    found = c.get(), ++matches;
        }
        return found;
    }

    // Moves the control away from its parameter's current value and returns the ids of every
    // parameter that changed, with the new plain value of the one expected.
    std::set<juce::String> drive (juce::Component* control, Kind kind, const juce::String& id, float& plainAfter)
    {
        // Taken before the move so that the move alone explains any difference.
        const auto before = allValues (proc);
        if (kind == Kind::knob)
        {
            auto& s = static_cast<Knob*> (control)->slider;
            // A slider at its minimum goes to its maximum and any other value goes to the minimum,
            // so the value always changes when the range is not empty.
            s.setValue (s.getValue() == s.getMinimum() ? s.getMaximum() : s.getMinimum(), juce::sendNotificationSync);
        }
        else
        {
            auto* box = static_cast<ParamCombo*> (control);
            const int last = box->getNumItems() - 1;
            // Jumps between the first and last item; with only one item the selection would not
            // change.
            box->setSelectedItemIndex (box->getSelectedItemIndex() == last ? 0 : last, juce::sendNotificationSync);
        }
        const auto after = allValues (proc);

        std::set<juce::String> changed;
        // Exact float comparison, so even a tiny side effect on another parameter counts as a
        // change.
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i])
                changed.insert (idAt (proc, i));
        auto* param = proc.apvts.getParameter (id);
        // Converts the normalised value back to the parameter's own units; an unknown id gives 0.
        plainAfter = param != nullptr ? param->convertFrom0to1 (param->getValue()) : 0.0f;
        return changed;
    }

    // Asserts only that each table rectangle holds exactly one control of its kind, whatever size
    // the page has.
    void expectLayout()
    {
        for (const auto& row : controls)
        {
            int matches = 0;
            EXPECT_NE (controlAt (row.kind, row.bounds, matches), nullptr) << row.id;
            EXPECT_EQ (matches, 1) << row.id;
        }
    }

    VindraProcessor proc;
    std::unique_ptr<MotorPage> page;
    bool savedEnglish = false, savedLoaded = false;
};

TEST_F (MotorPageTest, EveryControlIsBoundToItsParameterAtItsPlace)
{
    // Guards the table itself, so a row added or removed without updating the count fails first.
    constexpr size_t expectedControls = 51;
    ASSERT_EQ (std::size (controls), expectedControls);
    EXPECT_EQ (page->knobs.size() + page->combos.size(), expectedControls);
    // This page has no toggles, so every row is either a knob or a box.
    EXPECT_TRUE (page->toggles.empty());

    std::set<juce::String> ids;
    for (const auto& row : controls)
    {
        SCOPED_TRACE (row.id);
        // set::insert returns false for an id it already holds, which flags a row listed twice.
        EXPECT_TRUE (ids.insert (row.id).second) << "listed twice";

        auto* param = proc.apvts.getParameter (row.id);
        ASSERT_NE (param, nullptr);
        // Box rows must be bound to choice parameters, and knob rows to parameters of any other
        // kind.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (param) != nullptr, row.kind == Kind::box);

        int matches = 0;
        auto* control = controlAt (row.kind, row.bounds, matches);
        ASSERT_NE (control, nullptr);
        ASSERT_EQ (matches, 1);
        EXPECT_EQ (control->getParentComponent(), page.get());
        EXPECT_TRUE (control->isVisible());

        if (row.kind == Kind::knob)
        {
            auto* k = static_cast<Knob*> (control);
            EXPECT_EQ (k->caption, utf8 (row.caption));
            EXPECT_EQ (k->slider.findColour (juce::Slider::rotarySliderFillColourId), row.colour);
            EXPECT_EQ (k->slider.getTooltip(), utf8 (row.tooltip));
            // The slider's range must equal the parameter's unnormalised range, which lets drive
            // compare the slider value with the plain value.
            EXPECT_EQ (k->slider.getMinimum(), param->getNormalisableRange().start);
            EXPECT_EQ (k->slider.getMaximum(), param->getNormalisableRange().end);
        }
        else
        {
            auto* box = static_cast<ParamCombo*> (control);
            EXPECT_EQ (box->getTooltip(), utf8 (row.tooltip));
            // One item per choice, so a selection index maps straight to a choice index.
            EXPECT_EQ (box->getNumItems(), dynamic_cast<juce::AudioParameterChoice*> (param)->choices.size());
        }

        // Moving the control writes its own parameter and no other.
        float plainAfter = 0.0f;
        const auto changed = drive (control, row.kind, row.id, plainAfter);
        // The set must hold the row's own id and nothing else.
        EXPECT_EQ (changed, std::set<juce::String> { row.id });
        if (row.kind == Kind::knob)
            EXPECT_FLOAT_EQ (plainAfter, (float) static_cast<Knob*> (control)->slider.getValue());
        else
            EXPECT_EQ ((int) plainAfter, static_cast<ParamCombo*> (control)->getSelectedItemIndex());
    }
}

// Layout must use fixed coordinates: the same rectangles are expected at the normal size, at a
// smaller size and at double size.
TEST_F (MotorPageTest, LayoutIgnoresThePageSize)
{
    expectLayout();
    page->setBounds (0, 0, 400, 200);
    expectLayout();
    page->setBounds (0, 0, 2180, 1032);
    expectLayout();
}

TEST_F (MotorPageTest, CardsAndTheirDice)
{
    ASSERT_EQ (page->cards.size(), std::size (cardTable));
    // Built in table order, since diceButtons holds one entry per card that has a die, in card
    // order.
    std::vector<const CardRow*> withDice;
    for (size_t i = 0; i < std::size (cardTable); ++i)
    {
        const auto& row = cardTable[i];
        auto& c = *page->cards[i];
        EXPECT_EQ (c.title, utf8 (row.title));
        EXPECT_TRUE (c.subtitle.isEmpty()) << row.title;
        EXPECT_EQ (c.getBounds(), row.bounds) << row.title;
        if (row.hasDice)
            withDice.push_back (&row);
    }

    ASSERT_EQ (page->diceButtons.size(), withDice.size());
    for (size_t i = 0; i < withDice.size(); ++i)
    {
        const auto& [c, button] = page->diceButtons[i];
        EXPECT_EQ (c->title, utf8 (withDice[i]->title));
        EXPECT_EQ (button->colour, withDice[i]->diceColour) << withDice[i]->title;
        // For KAMMARE A, with a right edge at 430, the die lands at (398, 6, 22, 22).
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (c->getRight() - 32, c->getY() + 6, 22, 22)) << withDice[i]->title;
        EXPECT_EQ (button->getTooltip(), "Slumpa " + c->title + utf8 (" inom gränser som låter bra. ÅNGRA tar tillbaka."));
    }
}

TEST_F (MotorPageTest, DiceStayInFrontAfterEveryLayout)
{
    for (int round = 0; round < 2; ++round)
    {
        // The first round keeps the size from SetUp and the second narrows it by 1, and resized is
        // called in both so the layout runs each time.
        page->setBounds (0, 0, 1090 - round, 516);
        page->resized();
        const int children = page->getNumChildComponents();
        const int dice = (int) page->diceButtons.size();
        // All children before the last diceButtons.size() are not dice, and all children after
        // that point are, so the dice lie on top.
        for (int i = 0; i < children - dice; ++i)
            EXPECT_EQ (dynamic_cast<DiceButton*> (page->getChildComponent (i)), nullptr) << "child " << i;
        for (int i = children - dice; i < children; ++i)
            EXPECT_NE (dynamic_cast<DiceButton*> (page->getChildComponent (i)), nullptr) << "child " << i;
    }
}

TEST_F (MotorPageTest, WaveViewsLieOverTheirChamberCards)
{
    EXPECT_EQ (page->waveA.chamber, 0);
    EXPECT_EQ (page->waveB.chamber, 1);
    EXPECT_EQ (page->waveA.getBounds(), juce::Rectangle<int> (10, 30, 190, 88));
    EXPECT_EQ (page->waveB.getBounds(), juce::Rectangle<int> (10, 288, 190, 88));
    EXPECT_EQ (page->waveA.getParentComponent(), page.get());
    EXPECT_TRUE (page->waveA.isVisible());
    EXPECT_TRUE (page->waveB.isVisible());

    // Cards go to the back; the views lie above them and below the controls made later.
    EXPECT_GT (page->getIndexOfChildComponent (&page->waveA), page->getIndexOfChildComponent (page->chambers[0].card));
    EXPECT_GT (page->getIndexOfChildComponent (&page->waveB), page->getIndexOfChildComponent (page->chambers[1].card));
    for (auto& c : page->cards)
        EXPECT_LT (page->getIndexOfChildComponent (c.get()), page->getIndexOfChildComponent (&page->waveA));
    // getComponentAt finds nothing in a component that is not visible, so the page is shown first.
    page->setVisible (true);
    // (50, 60) lies inside waveA's rectangle from (10, 30) to (200, 118), and (50, 318) inside
    // waveB's rectangle from (10, 288) to (200, 376).
    EXPECT_EQ (page->getComponentAt (50, 60), &page->waveA);
    EXPECT_EQ (page->getComponentAt (50, 318), &page->waveB);
}

TEST_F (MotorPageTest, PageWithAnEnglishLanguageStillBindsTheSameParameters)
{
    // Rebuilt in English, the page shows translated tooltips but keeps the Swedish captions as
    // its source texts, and every id still binds.
    page.reset();
    sprak::laddat() = true;
    sprak::lage() = true;
    page = std::make_unique<MotorPage> (proc);
    page->setBounds (0, 0, 1090, 516);

    // The warp box tooltip comes from tipVrid and must now be in English.
    EXPECT_EQ (page->chambers[0].warpMode->getTooltip(), "Phase warp: BEND, MIRROR, SYNC or QUANT.");
    // Captions keep their Swedish source text even in English.
    EXPECT_EQ (page->chambers[0].position->caption, "POSITION");
    // Every knob and box still has a parameter attachment after the rebuild.
    for (auto& k : page->knobs)
        EXPECT_NE (k->attachment, nullptr) << k->caption;
    for (auto& c : page->combos)
        EXPECT_NE (c->attachment, nullptr);
}
} // namespace
