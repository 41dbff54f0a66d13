#include "Edits.h"

namespace bundle
{
void finishUiDescription (Lines& ui)
{
    // The framework lists ui:noUserResize (a feature) as extension data and opts:interface
    // (extension data) as an optional feature; the interfaces themselves are still offered.
    Lines out;
    std::string list;
    int dropped = 0;
    for (const auto& line : ui)
    {
        if (startsWith (line, "\tlv2:"))
            list = line.substr (1);
        if ((list == "lv2:extensionData" && line == "\t\tui:noUserResize ,")
            || (list == "lv2:optionalFeature" && line == "\t\topts:interface ,"))
        {
            ++dropped;
            continue;
        }
        out.push_back (line);
    }
    expect (dropped == 2, "ui:noUserResize and opts:interface in their lists");
    ui = out;
}
} // namespace bundle
