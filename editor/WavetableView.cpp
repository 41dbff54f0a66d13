/*
 * Draws one chamber's wavetable frame from the shared table bank. It reads four raw parameter
 * values (table, position, warp mode and warp amount) through pointers looked up once in the
 * constructor. A 50 ms timer calls refresh, which repaints only when the values differ from those
 * recorded at the last repaint. paint asks the static curve function for the ghosts and the
 * current frame, strokes them back to front, and writes the table name and frame number in the
 * top-left corner.
 */
#include "editor/WavetableView.h"

#include "core/VindraProcessor.h"
#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/TextFit.h"
#include "editor/lang/Sprak.h"

#include <algorithm>
#include <cmath>

namespace
{
float load (const std::atomic<float>* value) noexcept
{
    // A parameter that was not found reads as 0 instead of being dereferenced.
    return value != nullptr ? value->load() : 0.0f;
}
} // namespace

WaveView::WaveView (VindraProcessor& p, int chamberIndex)
    : proc (p),
      chamber (chamberIndex),
      bank (vn::TableBank::get()),
      tabValue (p.apvts.getRawParameterValue (vn::oid (chamberIndex, "tab"))),
      posValue (p.apvts.getRawParameterValue (vn::oid (chamberIndex, "pos"))),
      vridValue (p.apvts.getRawParameterValue (vn::oid (chamberIndex, "vrid"))),
      vridmValue (p.apvts.getRawParameterValue (vn::oid (chamberIndex, "vridm")))
{
    startTimer (50);
}

WaveView::~WaveView()
{
    stopTimer();
    bank.reset();
}

WaveView::Inputs WaveView::readInputs() const
{
    return { load (tabValue), load (posValue), load (vridValue), load (vridmValue) };
}

bool WaveView::showsCurrentInputs() const
{
    const auto now = readInputs();
    return drawnOnce
        && now.tab == lastDrawn.tab
        && now.pos == lastDrawn.pos
        && now.vrid == lastDrawn.vrid
        && now.vridm == lastDrawn.vridm;
}

bool WaveView::refresh()
{
    if (showsCurrentInputs())
        return false;

    // Recorded before the repaint request, so timer ticks that arrive before painting do not ask
    // for it again.
    lastDrawn = readInputs();
    drawnOnce = true;
    repaint();
    return true;
}

void WaveView::timerCallback()
{
    refresh();
}

int WaveView::tableIndex (float rawTab) noexcept
{
    // The raw value is truncated toward zero and clamped, so 2.7 gives table 2 and an out-of-range
    // value gives the nearest end.
    return juce::jlimit (0, vn::TableBank::numTables - 1, (int) rawTab);
}

std::array<juce::Point<float>, WaveView::numPoints> WaveView::curve (const vn::TableBank& bank, int table, float pos,
                                                                     int mode, float amount, int ghost, float w, float h)
{
    const auto& t = bank.tables[juce::jlimit (0, vn::TableBank::numTables - 1, table)];

    // Each ghost sits 0.08 lower in position, clamped to 0..1. At pos 0.2 the ghosts read about
    // 0.12, 0.04 and 0.
    const float p = juce::jlimit (0.0f, 1.0f, pos - 0.08f * (float) ghost);
    const float frame = 63.0f * p;
    const int f0 = (int) frame;
    // f1 is clamped, so at position 1 (frame 63.0) the last frame is interpolated with itself.
    const int f1 = std::min (f0 + 1, vn::TableBank::numFrames - 1);
    const float ff = frame - (float) f0;
    const float* l0 = t.data.data() + t.offset[f0][drawnLevel];
    const float* l1 = t.data.data() + t.offset[f1][drawnLevel];

    std::array<juce::Point<float>, numPoints> points;
    for (int i = 0; i < numPoints; ++i)
    {
        const float x = (float) i / (float) (numPoints - 1);
        // The warped phase, from 0 to 1, is scaled to a fractional sample index within the
        // 512-sample frame.
        const float s = (float) levelSize * vn::osc::warpPhase ((vn::osc::WarpMode) mode, amount, x);
        const int j = (int) s;
        const float r = s - (float) j;
        // Masking with levelSize − 1 wraps the index around the frame because 512 is a power of
        // two: index 512 wraps to 0, so the curve joins its start.
        const int ja = j & (levelSize - 1), jb = (j + 1) & (levelSize - 1);
        const float y0 = l0[ja] + (l0[jb] - l0[ja]) * r;
        const float y1 = l1[ja] + (l1[jb] - l1[ja]) * r;
        // Each frame is interpolated between neighbouring samples, then the two frames are blended
        // by the fractional frame ff.
        const float v = y0 + (y1 - y0) * ff;

        // x runs from 6 to w − 30, shifted 6 units right per ghost. y is centred at h / 2, with
        // 0.38 h per unit of sample value, and each ghost sits 5 units higher.
        points[(size_t) i] = { 6.0f + 6.0f * (float) ghost + (w - 36.0f) * x,
                               h / 2.0f - 5.0f * (float) ghost - 0.38f * h * v };
    }
    return points;
}

juce::String WaveView::labelText (int table, float pos)
{
    return sprak::trU (vn::tableName (juce::jlimit (0, vn::TableBank::numTables - 1, table)).toRawUTF8())
         + "  " + juce::String (juce::roundToInt (63.0f * pos) + 1) + "/64";
}

void WaveView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (PelkColours::ground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto in = readInputs();
    const int table = tableIndex (in.tab);
    // The warp mode is the raw value truncated to an int and passed on as a WarpMode.
    const int mode = (int) in.vrid;
    const auto colour = chamber == 0 ? PelkColours::sodium : PelkColours::cold;

    // Ghosts first, so the current frame lies on top.
    for (int ghost = numGhosts; ghost >= 0; --ghost)
    {
        const auto points = curve (*bank, table, in.pos, mode, in.vridm, ghost, w, h);
        juce::Path path;
        path.startNewSubPath (points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo (points[i]);

        const bool current = ghost == 0;
        g.setColour (colour.withAlpha (current ? 1.0f : 0.18f));
        g.strokePath (path, juce::PathStrokeType (current ? 1.8f : 1.0f, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }

    g.setColour (PelkColours::muted);
    // The area's width and height are kept at zero or above, so a view smaller than its margins
    // still gives a valid rectangle.
    textfit::draw (g, labelText (table, in.pos),
                   juce::Rectangle<float> (6.0f, 3.0f, std::max (0.0f, w - 12.0f), std::max (0.0f, h - 6.0f)),
                   PelkFonts::bold (9.0f), juce::Justification::topLeft);
}
