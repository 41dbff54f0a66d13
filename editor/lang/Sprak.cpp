#include "editor/lang/Sprak.h"

#include "editor/Fonts.h"

#include <algorithm>
#include <cstring>

namespace sprak
{
namespace
{
juce::File& hemkatalog()
{
    static juce::File hem;
    return hem;
}

juce::String englishOf (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}
} // namespace

bool& lage()
{
    static bool engelska = ! svenskMiljo (processMiljo());
    return engelska;
}

bool& laddat()
{
    static bool loaded = false;
    return loaded;
}

bool engelskt()
{
    return laddat() && lage();
}

const std::unordered_map<std::string, const char*>& karta()
{
    static const auto map = []
    {
        std::unordered_map<std::string, const char*> m;
        m.reserve ((size_t) kOrdlistaRader);
        for (int i = 0; i < kOrdlistaRader; ++i)
            m.emplace (kOrdlista[i].svenska, kOrdlista[i].engelska);   // emplace keeps the first row
        return m;
    }();
    return map;
}

juce::String tr (const juce::String& text)
{
    if (! laddat() || ! lage() || text.isEmpty())
        return text;

    const auto& map = karta();
    if (auto hit = map.find (text.toStdString()); hit != map.end())
        return englishOf (hit->second);

    // Keys are stored without the blanks that layout code puts around them.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed == text)
        return text;

    auto hit = map.find (trimmed.toStdString());
    if (hit == map.end())
        return text;

    const int start = text.indexOf (trimmed);
    return text.substring (0, start) + englishOf (hit->second) + text.substring (start + trimmed.length());
}

juce::String trU (const char* utf8)
{
    return tr (utf8 == nullptr ? juce::String() : juce::String::fromUTF8 (utf8));
}

juce::String visatNamn (const juce::String& name)
{
    if (! engelskt())
        return name;

    // Each mark keeps its place after the name; only its words change.
    const auto stem = utanMarken (name);
    auto marks = name.substring (stem.length());
    for (const char* mark : kNamnmarken)
        marks = marks.replace (mark, tr (juce::String (mark)));
    return tr (stem) + marks;
}

void oversattAllt (juce::Component& c)
{
    if (! engelskt())
        return;

    if (auto* button = dynamic_cast<juce::Button*> (&c))
        button->setButtonText (tr (button->getButtonText()));

    if (auto* label = dynamic_cast<juce::Label*> (&c))
        label->setText (tr (label->getText()), juce::dontSendNotification);

    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        // Read before the items change: the box counts an item as selected only while its text shows.
        const int selected = box->getSelectedId();

        // Straight through the item list: ids stay, and a duplicated id cannot redirect a change.
        for (juce::PopupMenu::MenuItemIterator it (*box->getRootMenu(), true); it.next();)
        {
            auto& item = it.getItem();
            if (item.itemID != 0)
                item.text = tr (item.text);
        }

        box->setTextWhenNothingSelected (tr (box->getTextWhenNothingSelected()));
        box->setTextWhenNoChoicesAvailable (tr (box->getTextWhenNoChoicesAvailable()));

        // Reselect by id rather than by text: two items can translate to the same English text
        // ("KLANG" and "TON" both give "TONE"), and a match by text would silently pick the first.
        if (selected != 0)
            box->setSelectedId (selected, juce::dontSendNotification);
        else
            box->setText (tr (box->getText()), juce::dontSendNotification);
    }

    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
        tip->setTooltip (tr (tip->getTooltip()));

    for (auto* child : c.getChildren())
        oversattAllt (*child);
}

juce::PropertiesFile::Options installningar()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "QUELLSAL";
    o.filenameSuffix = ".settings";
    o.folderName = ".config/Zelmora";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File installningsFil()
{
    const auto o = installningar();
    const auto& hem = hemkatalog();
    if (hem == juce::File())
        return o.getDefaultFile();

    return hem.getChildFile (o.folderName).getChildFile (o.applicationName + o.filenameSuffix);
}

void sattHemkatalog (const juce::File& hem)
{
    hemkatalog() = hem;
}

void laddaOm (const MiljoLasare& miljo)
{
    juce::String value;
    {
        // A missing, unreadable or malformed file reads as empty.
        juce::PropertiesFile settings (installningsFil(), installningar());
        value = settings.getValue ("sprak", {});
    }

    const bool english = value.isNotEmpty() ? value == "en" : ! svenskMiljo (miljo);
    lage() = english;   // first use initialises the flag, the choice then overwrites it
    laddat() = true;
}

void laddaOm()
{
    laddaOm (processMiljo());
}

void sparaVal (bool engelska)
{
    juce::PropertiesFile settings (installningsFil(), installningar());
    settings.setValue ("sprak", engelska ? "en" : "sv");
    settings.saveIfNeeded();
}

bool vaxla()
{
    const bool english = ! engelskt();
    lage() = english;
    laddat() = true;
    sparaVal (english);
    return english;
}

Knapp::Knapp() : juce::Button ("SV | EN")
{
    setTooltip ("Svenska / English");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Knapp::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const float w = (float) std::max (getWidth() - 1, 0);
    const float h = (float) std::max (getHeight() - 1, 0);
    const juce::Rectangle<float> r (0.5f, 0.5f, w, h);

    g.setColour (isMouseOver ? onColour.withAlpha (0.7f) : edgeColour);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    g.setFont (PelkFonts::bold (std::min (0.72f * h, 11.0f)));
    const bool english = engelskt();
    const auto left = r.withWidth (w / 2.0f);
    const auto right = r.withTrimmedLeft (w / 2.0f);

    g.setColour (english ? offColour : onColour);
    g.drawText ("SV", left, juce::Justification::centred, false);
    g.setColour (english ? onColour : offColour);
    g.drawText ("EN", right, juce::Justification::centred, false);
}
} // namespace sprak
