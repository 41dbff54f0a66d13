#pragma once

#include "engine/PhaseWarp.h"
#include "engine/TableBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

class VindraProcessor;

// Draws one chamber's current wavetable frame as a curve: level 2 of the shared bank at the
// chamber's position, read through its phase warp, with three faint ghosts of lower positions
// behind it and the table's name and frame number on top. Shows the parameter settings, not a
// voice's modulated state; repaints only when one of its four parameters has changed.
class WaveView : public juce::Component, private juce::Timer
{
public:
    WaveView (VindraProcessor& p, int chamberIndex);
    ~WaveView() override;

    void paint (juce::Graphics&) override;

    // The four raw parameter values the picture depends on.
    struct Inputs
    {
        float tab = 0.0f, pos = 0.0f, vrid = 0.0f, vridm = 0.0f;
    };
    Inputs readInputs() const;

    // Whether the last repaint showed the four inputs as they are now (never before the first).
    bool showsCurrentInputs() const;

    // Repaints when any of the four inputs differs from those of the last repaint, compared one
    // by one; the first call always repaints. Returns whether it repainted.
    bool refresh();

    static constexpr int numPoints = 161;
    static constexpr int numGhosts = 3;
    static constexpr int levelSize = 512;   // samples per frame of the level that is drawn
    static constexpr int drawnLevel = 2;

    static int tableIndex (float rawTab) noexcept;
    // Curve `ghost` (0 = the current frame, 1..3 = ghosts 0.08 lower each) in a view of w x h,
    // read through the voices' own warp (vn::osc::warpPhase); modes outside the list are unwarped.
    static std::array<juce::Point<float>, numPoints> curve (const vn::TableBank& bank, int table, float pos,
                                                            int mode, float amount, int ghost, float w, float h);
    static juce::String labelText (int table, float pos);

    VindraProcessor& proc;
    const int chamber;
    std::shared_ptr<const vn::TableBank> bank;

private:
    void timerCallback() override;

    std::atomic<float>* tabValue = nullptr;
    std::atomic<float>* posValue = nullptr;
    std::atomic<float>* vridValue = nullptr;
    std::atomic<float>* vridmValue = nullptr;

    // What the last repaint showed. A single summed key let different settings collide
    // (position 1 looked like warp amount 0.1), so each value is kept and compared on its own.
    Inputs lastDrawn;
    bool drawnOnce = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveView)
};
