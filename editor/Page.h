#pragma once

#include "editor/Controls.h"
#include "editor/DiceButton.h"

#include <memory>
#include <utility>
#include <vector>

class VindraProcessor;

// Base of the editor's pages. The builders create a card or control, bind it to its parameter,
// add it as a direct child of the page and keep ownership here; they hand back a plain pointer
// that the derived page keeps for its layout.
class Page : public juce::Component
{
public:
    explicit Page (VindraProcessor& p);
    ~Page() override;

    Card* card (const juce::String& title, const juce::String& subtitle);
    Knob* knob (const juce::String& parameterId, const juce::String& caption, juce::Colour colour, const juce::String& tooltip);
    ParamCombo* combo (const juce::String& parameterId, const juce::String& tooltip);
    ParamToggle* toggle (const juce::String& parameterId, const juce::String& text, const juce::String& tooltip);
    // sectionKey must outlive the button (pages pass string literals).
    void dice (Card& card, const char* sectionKey, juce::Colour colour);

    // Puts every dice button in its card's top-right corner, in front of everything else.
    // Derived pages call this at the end of their resized().
    void placeDice();

    std::vector<std::pair<Card*, std::unique_ptr<DiceButton>>> diceButtons;
    VindraProcessor& proc;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<ParamCombo>> combos;
    std::vector<std::unique_ptr<ParamToggle>> toggles;
    std::vector<std::unique_ptr<Card>> cards;
};
