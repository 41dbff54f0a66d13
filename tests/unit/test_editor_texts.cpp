// Every text the editor shows, walked component by component over the three pages and the about
// card: in English mode each one must be English (a text of the language table's English column,
// or one listed as reading the same in both languages), and in either language no caption, title
// or combo box text may be cut at the design size.

#include "core/VindraProcessor.h"
#include "editor/PelkLnF.h"
#include "editor/TextFit.h"
#include "editor/VindraEditor.h"
#include "presets/Preset.h"

#include "test_editor_support.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <typeinfo>

namespace
{
using editortest::utf8;
using textfit::Kind;

struct Shown
{
    juce::String text, where;
    Kind kind = Kind::fixed;
    bool cut = false;
};

juce::String pathOf (const juce::Component& c)
{
    juce::String path;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        path = juce::String (typeid (*p).name()) + "/" + path;
    return path;
}

// The English words a shown text may be made of, longest first.
const juce::StringArray& englishWords()
{
    static const auto words = []
    {
        std::set<juce::String> unique;
        for (int i = 0; i < sprak::kOrdlistaRader; ++i)
            unique.insert (utf8 (sprak::kOrdlista[i].engelska).trim());
        for (int i = 0; i < sprak::kSammaPaBadaAntal; ++i)
            unique.insert (utf8 (sprak::kSammaPaBada[i]));
        juce::StringArray list;
        for (const auto& w : unique)
            if (w.isNotEmpty())
                list.add (w);
        std::sort (list.begin(), list.end(), [] (const juce::String& a, const juce::String& b) { return a.length() > b.length(); });
        return list;
    }();
    return words;
}

// What is left of a text once every English word of the table (whole, not inside a longer word),
// every digit and every mark of punctuation is taken out: nothing, for an English text.
juce::String notEnglish (juce::String text)
{
    auto isLetter = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c); };
    for (const auto& word : englishWords())
    {
        for (int at = text.indexOf (word); at >= 0; at = text.indexOf (at + 1, word))
        {
            const int end = at + word.length();
            const bool wholeBefore = at == 0 || ! isLetter (text[at - 1]) || ! isLetter (word[0]);
            const bool wholeAfter = end >= text.length() || ! isLetter (text[end]) || ! isLetter (word.getLastCharacter());
            if (wholeBefore && wholeAfter)
                text = text.replaceSection (at, word.length(), juce::String::repeatedString (" ", word.length()));
        }
    }
    juce::String rest;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isLetter (*p))
            rest += juce::String::charToString (*p);
    return rest;
}

// A sound's shown name: a factory program's name, then the English marks.
bool isShownSoundName (juce::String text)
{
    for (bool found = true; found;)
    {
        found = false;
        for (const char* mark : { " (random)", " (spun)" })
            if (text.endsWith (mark))
                text = text.dropLastCharacters ((int) std::strlen (mark)), found = true;
    }
    for (const auto& p : vn::presets())
        if (p.name == text)
            return true;
    return false;
}

class EditorTexts : public editortest::TempHome
{
protected:
    void SetUp() override
    {
        editortest::TempHome::SetUp();
        textfit::setWatcher ([this] (const juce::String& text, Kind kind, bool cut)
                             { shown.push_back ({ text, where, kind, cut }); });
        proc = std::make_unique<VindraProcessor>();
    }

    void TearDown() override
    {
        textfit::setWatcher (nullptr);
        editor.reset();
        proc.reset();
        editortest::TempHome::TearDown();
    }

    void open (bool english)
    {
        editor.reset();
        writeLanguage (english ? "en" : "sv");
        editor = std::make_unique<VindraEditor> (*proc);
        editor->getContent()->timerCallback();
    }

    // Everything painted on each page and on the about card, and every text the components hold.
    void collect()
    {
        auto& panel = *editor->getContent();
        for (int page = 0; page < 3; ++page)
        {
            panel.tabs[(size_t) page].triggerClick();
            editortest::pumpMessages();
            where = "page " + juce::String (page);
            (void) panel.createComponentSnapshot (panel.getLocalBounds());
        }
        panel.logo.onClick();
        where = "about card";
        (void) panel.createComponentSnapshot (panel.getLocalBounds());
        panel.about.setVisible (false);

        collectStored (panel);
    }

    void collectStored (juce::Component& c)
    {
        const auto at = pathOf (c);
        const Kind kind = textfit::kindOf (c);
        // Only text buttons show their text; the dice and the language button draw their own faces.
        if (auto* button = dynamic_cast<juce::TextButton*> (&c))
            shown.push_back ({ button->getButtonText(), at + " button", Kind::fixed });
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            for (int i = 0; i < box->getNumItems(); ++i)
                shown.push_back ({ box->getItemText (i), at + " item", kind });
            shown.push_back ({ box->getText(), at + " text", kind });
            shown.push_back ({ box->getTextWhenNothingSelected(), at + " empty text", Kind::fixed });
        }
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
            shown.push_back ({ tip->getTooltip(), at + " tooltip", Kind::fixed });
        for (auto* child : c.getChildren())
            collectStored (*child);
    }

    // Every item of every combo box of the panel must fit its box (only the chosen one is painted).
    void collectComboItems (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            for (auto* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                {
                    auto& lnf = box->getLookAndFeel();
                    const auto area = lnf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
                    const auto font = lnf.getLabelFont (*label);
                    for (int i = 0; i < box->getNumItems(); ++i)
                    {
                        const auto text = box->getItemText (i);
                        const bool cut = ! textfit::fits (textfit::fitted (font, text, (float) area.getWidth()), text, (float) area.getWidth());
                        shown.push_back ({ text, pathOf (c) + " item", textfit::kindOf (c), cut });
                    }
                }
        for (auto* child : c.getChildren())
            collectComboItems (*child);
    }

    std::unique_ptr<VindraProcessor> proc;
    std::unique_ptr<VindraEditor> editor;
    std::vector<Shown> shown;
    juce::String where;
};

TEST_F (EditorTexts, EveryShownTextIsEnglishInEnglishMode)
{
    // A spun sound: its name carries a mark, and its macro labels come from the factory bank.
    proc->seedRandom (7);
    proc->spin (0.35f);
    open (true);
    collect();
    ASSERT_GT (shown.size(), 300u);

    std::set<juce::String> reported;
    for (const auto& s : shown)
    {
        if (s.text.trim().isEmpty() || s.kind == Kind::value)
            continue;   // parameter value texts are the host's, in no language
        if (s.kind == Kind::name)
        {
            EXPECT_TRUE (isShownSoundName (s.text)) << s.where << ": \"" << s.text << "\"";
            continue;
        }
        const auto rest = notEnglish (s.text);
        if (rest.isNotEmpty() && reported.insert (s.text).second)
            ADD_FAILURE() << s.where << ": \"" << s.text << "\" has no English (left: " << rest << ")";
    }
}

TEST_F (EditorTexts, EveryFactoryMacroLabelAndCategoryHasItsEnglish)
{
    sprak::laddat() = true;
    sprak::lage() = true;
    std::set<juce::String> missing;
    for (const auto& p : vn::presets())
    {
        for (const auto& label : p.macroNames)
            if (label.isNotEmpty() && notEnglish (sprak::tr (label)).isNotEmpty())
                missing.insert (label);
        if (notEnglish (sprak::tr (p.category)).isNotEmpty())
            missing.insert (p.category);
    }
    for (const auto& m : missing)
        ADD_FAILURE() << "\"" << m << "\" has no English";
}

TEST_F (EditorTexts, TheMarksAreShownInEnglishAndStoredInSwedish)
{
    proc->spin (0.35f);
    proc->randomise ("allt");
    const auto stored = proc->getPresetName();
    EXPECT_TRUE (stored.endsWith (" (slump)")) << stored;

    open (true);
    auto& panel = *editor->getContent();
    EXPECT_TRUE (panel.presetBox.getText().endsWith (" (spun) (random)")) << panel.presetBox.getText();
    EXPECT_EQ (proc->getPresetName(), stored);

    open (false);
    EXPECT_EQ (editor->getContent()->presetBox.getText(), stored);
}

TEST_F (EditorTexts, NothingIsCutAtTheDesignSizeInEitherLanguage)
{
    for (bool english : { false, true })
    {
        SCOPED_TRACE (english ? "English" : "Swedish");
        shown.clear();
        open (english);
        collect();
        collectComboItems (*editor->getContent());

        std::set<juce::String> reported;
        for (const auto& s : shown)
            if (s.cut && s.kind != Kind::name && reported.insert (s.text).second)
                ADD_FAILURE() << s.where << ": \"" << s.text << "\" is cut";
    }
}
} // namespace
