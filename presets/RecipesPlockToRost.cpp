/*
 * Seven recipe functions each fill one preset through a PB builder. Each sets the master level,
 * draws values with U between two bounds and with P from a list, and passes them to the chamber,
 * filter, envelope, LFO, mod-slot, macro and effect writers. Every draw goes into a named local
 * before its writer is called, because C++ leaves the evaluation order of function arguments
 * unspecified; the locals fix the order in which draws are taken. A later write can replace an
 * earlier one, as recipeAtmo does with a_vrid after chamberA.
 */
#include "Recipes.h"

// PLOCK, KLANG, ATMO, SEKVENS, PERK, FX and RÖST. Compiled with -ffp-contract=off like every preset
// source: the draws are single precision and each product and sum rounds on its own.

namespace vn::presetgen
{
void recipePlock (PB& pb)
{
    // Master lies within the parameter table's -24 to 6 dB range. The recipes run from -5 in
    // recipePerk to -9 in recipeAtmo and recipeFx.
    pb.set ("master", -6);

    // Drawn before the chamber block, so it takes an earlier draw than pos and tab. Moving it
    // inside the block would change which draw each of the three values gets.
    const float uni = pb.P ({ 1, 2 });
    {
        const float pos = pb.U (0.1f, 0.6f);
        const auto tab = pb.P ({ Wavetable::glass, Wavetable::fm2, Wavetable::sawBlade, Wavetable::fm3,
                                 Wavetable::pulse });
        pb.chamberA (tab, pos, 0.8f, uni, 0.1f, 0.5f, osc::warpOff, 0);
    }
    {
        const float niva = pb.U (0.0f, 0.4f);
        const float pos = pb.U (0.0f, 0.5f);
        const auto tab = pb.P ({ Wavetable::glass, Wavetable::octave });
        // Every chamberB call in this file ends in 0, 0, 1, 0.25f, 0.6f. Only the table, the
        // position, the level and the fourth argument vary: 1 here, a drawn okt in recipeKlang and
        // recipeAtmo, -1 in recipeSekvens and 0 in recipeRost.
        pb.chamberB (tab, pos, niva, 1, 0, 0, 1, 0.25f, 0.6f);
    }
    {
        const float env = pb.U (0.45f, 0.75f);
        const float res = pb.U (0.1f, 0.4f);
        const float frek = pb.U (0.3f, 0.5f);
        // The locals are drawn env, res, frek, which is the reverse of the order filt takes them.
        // The draw order is what decides each value, not the argument order.
        pb.filt (0, FilterType::lowPass24, frek, res, env, 0.5f);
    }
    {
        const float r = pb.U (0.15f, 0.4f);
        const float d = pb.U (0.18f, 0.5f);
        pb.env ("amp", 0.001f, d, 0, r);
    }
    {
        const float d = pb.U (0.08f, 0.25f);
        pb.env ("e2", 0.001f, d, 0, 0.2f);
    }

    // Macro numbers start at 1. The parameter table has makro1 to makro8, so eight is the most a
    // recipe can address; recipeAtmo and recipeSekvens use all eight.
    pb.macro (1, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (2, "TON", modDst::aPosition, 0.5f);
    pb.macro (3, "EKO", modDst::delay, 0.5f);
    pb.macro (4, "RUM", modDst::reverb, 0.4f);
    pb.macro (5, "FM", modDst::hubAmount, 0.6f);

    const float navA = pb.U (0.0f, 0.3f);
    pb.set ("nav_a", navA);
    // The table gives nav_kvot a range of 0.25 to 16 with two decimals, but here it only ever gets
    // a whole ratio of 2, 3 or 4.
    const float navKvot = pb.P ({ 2, 3, 4 });
    pb.set ("nav_kvot", navKvot);

    // The delay time is picked before rv and dl even though fx takes it fourth. In recipeAtmo,
    // fx's last two arguments are the drawn aterk and st; here they are fixed at 0.45f and 0.6f.
    const auto tid = pb.P ({ DelayTime::dottedEighth, DelayTime::eighthTriplet });
    const float rv = pb.U (0.15f, 0.3f);
    const float dl = pb.U (0.15f, 0.35f);
    pb.fx (0.1f, dl, rv, tid, 0.45f, 0.6f);
}

void recipeKlang (PB& pb)
{
    pb.set ("master", -7);

    {
        const float pos = pb.U (0.1f, 0.5f);
        const auto tab = pb.P ({ Wavetable::fm2, Wavetable::fm3, Wavetable::glass, Wavetable::sineWarp });
        pb.chamberA (tab, pos, 0.75f, 1, 0.25f, 0.6f, osc::warpOff, 0);
    }
    {
        // okt is drawn first in this block, ahead of niva, pos and tab.
        const float okt = pb.P ({ 1, 2 });
        const float niva = pb.U (0.2f, 0.5f);
        const float pos = pb.U (0.0f, 0.3f);
        const auto tab = pb.P ({ Wavetable::glass, Wavetable::octave, Wavetable::sineWarp });
        pb.chamberB (tab, pos, niva, okt, 0, 0, 1, 0.25f, 0.6f);
    }

    // nav_kvot is drawn before nav_a here, the opposite of recipePlock. Each recipe keeps its own
    // order, and that order fixes its draws. The list adds 7 to Plock's ratios.
    const float navKvot = pb.P ({ 2, 3, 4, 7 });
    pb.set ("nav_kvot", navKvot);
    const float navA = pb.U (0.2f, 0.5f);
    pb.set ("nav_a", navA);

    {
        const float env = pb.U (0.0f, 0.3f);
        const float frek = pb.U (0.6f, 0.85f);
        pb.filt (0, FilterType::lowPass12, frek, 0.1f, env, 0.5f);
    }
    {
        const float r = pb.U (0.6f, 1.5f);
        const float s = pb.U (0.0f, 0.3f);
        const float d = pb.U (0.8f, 2.5f);
        pb.env ("amp", 0.002f, d, s, r);
    }
    {
        const float d = pb.U (0.3f, 1.2f);
        pb.env ("e2", 0.001f, d, 0, 0.5f);
    }

    const float env2Amount = pb.U (0.3f, 0.7f);
    // e2 has sustain 0 (set just above), so this slot makes hubAmount follow e2's decay on each
    // note. Macro 1 also targets hubAmount.
    pb.slot (modSrc::env2, modDst::hubAmount, env2Amount);

    pb.macro (1, "METALL", modDst::hubAmount, 0.6f);
    pb.macro (2, "LJUS", modDst::f1Cutoff, 0.5f);
    pb.macro (3, "RUM", modDst::reverb, 0.4f);
    pb.macro (4, "KÖR", modDst::chorus, 0.5f);

    const float rv = pb.U (0.2f, 0.4f);
    const float dl = pb.U (0.0f, 0.2f);
    const float ch = pb.U (0.1f, 0.4f);
    pb.fx (ch, dl, rv, DelayTime::quarter, 0.4f, 0.75f);
}

void recipeAtmo (PB& pb)
{
    pb.set ("master", -9);

    // det and uni are drawn ahead of the chamber block, in that order, and both go to chamberA.
    const float det = pb.U (0.2f, 0.5f);
    const float uni = pb.P ({ 3, 5, 7 });
    {
        const float pos = pb.U (0.0f, 1.0f);
        const auto tab = pb.P ({ Wavetable::noiseComb, Wavetable::cloud, Wavetable::chaos, Wavetable::clatter,
                                 Wavetable::voice });
        pb.chamberA (tab, pos, 0.65f, uni, det, 1, osc::warpOff, 0);
    }
    {
        const float okt = pb.P ({ -1, 0, 1 });
        const float niva = pb.U (0.2f, 0.5f);
        const float pos = pb.U (0.0f, 1.0f);
        const auto tab = pb.P ({ Wavetable::cloud, Wavetable::noiseComb, Wavetable::sineWarp });
        pb.chamberB (tab, pos, niva, okt, 0, 0, 1, 0.25f, 0.6f);
    }

    const float brus = pb.U (0.0f, 0.35f);
    pb.set ("brus", brus);
    const float brusfarg = pb.U (0.2f, 0.8f);
    pb.set ("brusfarg", brusfarg);

    {
        // The lower bound is negative, so F1's envelope amount can come out on either side of
        // zero, within the table's -1 to 1 range.
        const float env = pb.U (-0.2f, 0.3f);
        const float res = pb.U (0.3f, 0.7f);
        const float frek = pb.U (0.3f, 0.7f);
        const auto typ = pb.P ({ FilterType::comb, FilterType::formant, FilterType::bandPass, FilterType::lowPass24 });
        pb.filt (0, typ, frek, res, env, 0.5f);
    }
    {
        const float frek = pb.U (0.1f, 0.8f);
        // F2's pick includes FilterType::off. With that pick the frek drawn on the line above
        // still goes to the writer.
        const auto typ = pb.P ({ FilterType::off, FilterType::lowPass12, FilterType::highPass });
        pb.filt (1, typ, frek, 0.1f, 0, 0.5f);
    }

    // rutt has two choices in the table, and both are in this pick.
    const auto rutt = pb.P ({ FilterRouting::series, FilterRouting::parallel });
    pb.set ("rutt", rutt);

    {
        const float r = pb.U (2.0f, 6.0f);
        const float a = pb.U (0.5f, 4.0f);
        // Attacks of 0.5 to 4 and releases of 2 to 6 stay inside the table's envelope limits of 8
        // and 12.
        pb.env ("amp", a, 2, 0.9f, r);
    }
    {
        const float d = pb.U (1.0f, 4.0f);
        const float a = pb.U (0.5f, 3.0f);
        pb.env ("e3", a, d, 0.3f, 2);
        // e3_loop is the table's one envelope toggle. Setting it to 1 turns it on for env 3, which
        // the slots below send to f1Cutoff.
        pb.set ("e3_loop", 1);
    }

    const float lfo1Rate = pb.U (0.05f, 0.3f);
    pb.lfo (0, LfoShape::smoothRandom, lfo1Rate, LfoSync::free, true);
    {
        const auto synk = pb.P ({ LfoSync::free, LfoSync::eighth, LfoSync::quarter });
        const float hast = pb.U (0.5f, 4.0f);
        pb.lfo (1, LfoShape::sampleAndHold, hast, synk, false);
    }

    const float lfo1Amount = pb.U (0.2f, 0.5f);
    pb.slot (modSrc::lfo1, modDst::aPosition, lfo1Amount);
    const float env3Amount = pb.U (0.1f, 0.4f);
    pb.slot (modSrc::env3, modDst::f1Cutoff, env3Amount);
    const float lfo2Amount = pb.U (0.0f, 0.4f);
    pb.slot (modSrc::lfo2, modDst::bPosition, lfo2Amount);
    // The random source goes to pan at a fixed 0.6. No draw is taken, so the later draws are
    // unaffected.
    pb.slot (modSrc::random, modDst::pan, 0.6f);

    pb.macro (1, "DIMMA", modDst::noise, 0.5f);
    pb.macro (2, "RÖRELSE", modDst::aPosition, 0.6f);
    pb.macro (3, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (4, "RUM", modDst::reverb, 0.5f);
    pb.macro (5, "KAOS", modDst::aWarp, 0.6f);

    // Overrides the chamber writer's 0 with a drawn warp mode.
    const auto vrid = pb.P ({ osc::warpQuantise, osc::warpMirror, osc::warpBend });
    pb.set ("a_vrid", vrid);

    pb.macro (6, "EKO", modDst::delay, 0.5f);
    pb.macro (7, "TÄTHET", modDst::unisonWidth, 0.5f);
    pb.macro (8, "RESONANS", modDst::f1Res, 0.4f);

    // st and aterk are drawn before tid, rv, dl and ch, yet fx takes them as its last two
    // arguments.
    const float st = pb.U (0.8f, 1.0f);
    const float aterk = pb.U (0.5f, 0.75f);
    const auto tid = pb.P ({ DelayTime::quarter, DelayTime::dottedQuarter });
    const float rv = pb.U (0.45f, 0.75f);
    const float dl = pb.U (0.1f, 0.35f);
    const float ch = pb.U (0.2f, 0.6f);
    pb.fx (ch, dl, rv, tid, aterk, st);
}

void recipeSekvens (PB& pb)
{
    pb.set ("master", -6);
    // The table's rostlage has three choices. Only poly and mono are picked here.
    const auto rostlage = pb.P ({ VoiceMode::poly, VoiceMode::mono });
    pb.set ("rostlage", rostlage);

    const float uni = pb.P ({ 1, 3 });
    {
        const float pos = pb.U (0.0f, 0.6f);
        const auto tab = pb.P ({ Wavetable::sawBlade, Wavetable::acid, Wavetable::vindra, Wavetable::spectrum,
                                 Wavetable::hardSync, Wavetable::pulse });
        pb.chamberA (tab, pos, 0.8f, uni, 0.2f, 0.6f, osc::warpOff, 0);
    }
    {
        const float niva = pb.U (0.2f, 0.5f);
        const auto tab = pb.P ({ Wavetable::octave, Wavetable::sawBlade, Wavetable::pulse });
        // Position is fixed at 0 and no table position is drawn, so this block takes one draw
        // fewer than the others.
        pb.chamberB (tab, 0, niva, -1, 0, 0, 1, 0.25f, 0.6f);
    }
    {
        const float env = pb.U (0.1f, 0.4f);
        const float res = pb.U (0.3f, 0.7f);
        const float frek = pb.U (0.3f, 0.5f);
        const auto typ = pb.P ({ FilterType::lowPass24, FilterType::ladder, FilterType::bandPass });
        pb.filt (0, typ, frek, res, env, 0.5f);
    }
    // All four values are fixed, so this line takes no draws.
    pb.env ("amp", 0.002f, 0.5f, 0.9f, 0.15f);
    {
        // sixteenth is listed twice and fills two of the four entries P picks from.
        const auto takt = pb.P ({ StepRate::sixteenth, StepRate::sixteenth, StepRate::eighth, StepRate::thirtySecond });
        const float dens = pb.U (0.3f, 0.6f);
        // 16 fills two of the five entries. Every entry lies within steg_len's 1 to 16.
        const float len = pb.P ({ 16, 16, 12, 8, 7 });
        pb.randomSteps (len, dens, takt);
    }

    const float stepCutoff = pb.U (0.25f, 0.5f);
    pb.slot (modSrc::steps, modDst::f1Cutoff, stepCutoff);
    const float stepPos = pb.U (0.0f, 0.3f);
    // The step source feeds both f1Cutoff and aPosition, each with its own drawn amount.
    pb.slot (modSrc::steps, modDst::aPosition, stepPos);

    const auto synk = pb.P ({ LfoSync::half, LfoSync::oneBar, LfoSync::twoBars });
    pb.lfo (0, LfoShape::triangle, 1, synk, false);
    const float lfo1Amount = pb.U (0.05f, 0.2f);
    pb.slot (modSrc::lfo1, modDst::f1Res, lfo1Amount);

    pb.lfo (1, LfoShape::sawDown, 2, LfoSync::eighth, false);
    // Both bounds are negative, so LFO 2's saw always pushes volume downward.
    const float lfo2Amount = pb.U (-0.5f, -0.2f);
    pb.slot (modSrc::lfo2, modDst::volume, lfo2Amount);

    pb.macro (1, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (2, "STEGVERK", modDst::f1Cutoff, 0);
    pb.slot (modSrc::steps, modDst::f1Cutoff, 0);
    // The macro amount is negative, like the lfo2 volume slot above.
    pb.macro (3, "PUMP", modDst::volume, -0.4f);
    pb.macro (4, "TON", modDst::aPosition, 0.5f);
    pb.macro (5, "DRIV", modDst::drive, 0.5f);
    pb.macro (6, "EKO", modDst::delay, 0.5f);
    pb.macro (7, "RUM", modDst::reverb, 0.4f);
    pb.macro (8, "RESONANS", modDst::f1Res, 0.3f);

    const auto tid = pb.P ({ DelayTime::dottedEighth, DelayTime::eighthTriplet });
    const float rv = pb.U (0.05f, 0.2f);
    const float dl = pb.U (0.1f, 0.3f);
    // Chorus is 0 here, while recipePlock passes 0.1f.
    pb.fx (0, dl, rv, tid, 0.45f, 0.6f);
}

void recipePerk (PB& pb)
{
    pb.set ("master", -5);

    {
        const float pos = pb.U (0.0f, 0.5f);
        const auto tab = pb.P ({ Wavetable::sineWarp, Wavetable::octave, Wavetable::clatter, Wavetable::glass,
                                 Wavetable::waveFold });
        // Only chamberA is written in this recipe. There is no chamberB call.
        pb.chamberA (tab, pos, 0.8f, 1, 0.25f, 0.6f, osc::warpOff, 0);
    }

    const float brus = pb.U (0.0f, 0.6f);
    pb.set ("brus", brus);
    const float brusfarg = pb.U (0.3f, 1.0f);
    pb.set ("brusfarg", brusfarg);

    {
        const float env = pb.U (0.2f, 0.6f);
        const float res = pb.U (0.2f, 0.6f);
        const float frek = pb.U (0.3f, 0.7f);
        const auto typ = pb.P ({ FilterType::bandPass, FilterType::lowPass24, FilterType::comb, FilterType::formant });
        pb.filt (0, typ, frek, res, env, 0.5f);
    }
    {
        const float r = pb.U (0.05f, 0.25f);
        const float d = pb.U (0.05f, 0.35f);
        // 0.0005 is the lowest attack the parameter table allows, and e2 below uses the same
        // value.
        pb.env ("amp", 0.0005f, d, 0, r);
    }
    {
        const float d = pb.U (0.01f, 0.08f);
        pb.env ("e2", 0.0005f, d, 0, 0.05f);
    }

    const float toneAmount = pb.U (0.2f, 0.9f);
    // env2 drives two slots, aPitch and hubAmount, each with a separate draw.
    pb.slot (modSrc::env2, modDst::aPitch, toneAmount);
    const float hubAmount = pb.U (0.0f, 0.5f);
    pb.slot (modSrc::env2, modDst::hubAmount, hubAmount);

    const float navA = pb.U (0.0f, 0.4f);
    pb.set ("nav_a", navA);

    pb.macro (1, "TON", modDst::aPitch, 0.4f);
    pb.macro (2, "SMÄLL", modDst::noise, 0.5f);
    pb.macro (3, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (4, "RUM", modDst::reverb, 0.4f);

    const float rv = pb.U (0.0f, 0.3f);
    const float dl = pb.U (0.0f, 0.2f);
    pb.fx (0, dl, rv, DelayTime::eighth, 0.4f, 0.4f);
}

void recipeFx (PB& pb)
{
    pb.set ("master", -9);

    {
        const float vridm = pb.U (0.0f, 0.4f);
        const float det = pb.U (0.3f, 0.8f);
        const float uni = pb.P ({ 3, 5, 7 });
        const float pos = pb.U (0.0f, 1.0f);
        const auto tab = pb.P ({ Wavetable::hardSync, Wavetable::noiseComb, Wavetable::chaos, Wavetable::staircase,
                                 Wavetable::clatter });
        // The only chamberA call here with a warp mode other than warpOff, paired with a drawn
        // vridm from 0 to 0.4.
        pb.chamberA (tab, pos, 0.7f, uni, det, 1, osc::warpSync, vridm);
    }

    const float brus = pb.U (0.1f, 0.5f);
    pb.set ("brus", brus);

    {
        const float res = pb.U (0.4f, 0.8f);
        const float frek = pb.U (0.2f, 0.6f);
        const auto typ = pb.P ({ FilterType::bandPass, FilterType::comb, FilterType::highPass, FilterType::lowPass24 });
        pb.filt (0, typ, frek, res, 0, 0.5f);
    }
    {
        const float r = pb.U (1.0f, 4.0f);
        const float a = pb.U (0.01f, 2.0f);
        pb.env ("amp", a, 4, 1, r);
    }
    {
        const float a = pb.U (2.0f, 8.0f);
        // An attack of 2 to 8 reaches the table's attack maximum of 8, so env 3's sweep can last
        // up to 8 s.
        pb.env ("e3", a, 4, 1, 2);
    }
    {
        // One draw sets the direction of both sweeps; the magnitude takes one more draw either way.
        const float w = pb.u();
        // Worked example: w = 0.42 gives rising, with amt = +magnitude and cutoff +0.6. w = 0.7
        // gives -magnitude and -0.6. The aWarp slot gets 0.8 in both cases.
        const bool rising = 0.6f > w;
        const float magnitude = pb.U (0.3f, 1.0f);
        const float amt = rising ? magnitude : -magnitude;
        pb.slot (modSrc::env3, modDst::pitch, amt);
        pb.slot (modSrc::env3, modDst::f1Cutoff, rising ? 0.6f : -0.6f);
        pb.slot (modSrc::env3, modDst::aWarp, 0.8f);
    }
    {
        const auto synk = pb.P ({ LfoSync::free, LfoSync::sixteenth });
        const float hast = pb.U (4.0f, 16.0f);
        // 4 to 16 lies inside the table's LFO rate range of 0.01 to 30.
        pb.lfo (0, LfoShape::sampleAndHold, hast, synk, true);
    }
    pb.slot (modSrc::lfo1, modDst::pan, 0.7f);

    pb.macro (1, "SVEP", modDst::pitch, 0.5f);
    pb.macro (2, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (3, "BRUS", modDst::noise, 0.5f);
    pb.macro (4, "RUM", modDst::reverb, 0.5f);

    const float rv = pb.U (0.4f, 0.8f);
    const float dl = pb.U (0.2f, 0.5f);
    pb.fx (0.3f, dl, rv, DelayTime::quarter, 0.6f, 0.95f);
}

void recipeRost (PB& pb)
{
    pb.set ("master", -7);

    const float uni = pb.P ({ 1, 3 });
    {
        const float pos = pb.U (0.0f, 1.0f);
        // The table is drawn after pos, from a two-entry list.
        const auto tab = pb.P ({ Wavetable::voice, Wavetable::formant });
        pb.chamberA (tab, pos, 0.8f, uni, 0.2f, 0.6f, osc::warpOff, 0);
    }
    {
        const float niva = pb.U (0.1f, 0.35f);
        // chamberB gets a fixed sawBlade and position 0, so only its level is drawn.
        pb.chamberB (Wavetable::sawBlade, 0, niva, 0, 0, 0, 1, 0.25f, 0.6f);
    }
    {
        const float res = pb.U (0.3f, 0.7f);
        const float frek = pb.U (0.2f, 0.8f);
        // F1 is fixed to formant. Its last argument is 0 here, where every other filt call in this
        // file passes 0.5f.
        pb.filt (0, FilterType::formant, frek, res, 0, 0);
    }
    // The second filter is fully fixed and takes no draws.
    pb.filt (1, FilterType::lowPass12, 0.8f, 0.1f, 0, 0.5f);
    {
        const float a = pb.U (0.005f, 0.2f);
        pb.env ("amp", a, 0.5f, 0.8f, 0.3f);
    }
    {
        const auto synk = pb.P ({ LfoSync::free, LfoSync::eighth, LfoSync::quarter, LfoSync::half });
        const float hast = pb.U (0.3f, 3.0f);
        const auto form = pb.P ({ LfoShape::sine, LfoShape::smoothRandom, LfoShape::triangle });
        // The shape is picked after the rate and sync, though lfo takes it second.
        pb.lfo (0, form, hast, synk, false);
    }

    const float cutoffAmount = pb.U (0.2f, 0.5f);
    pb.slot (modSrc::lfo1, modDst::f1Cutoff, cutoffAmount);
    const float posAmount = pb.U (0.1f, 0.4f);
    pb.slot (modSrc::lfo1, modDst::aPosition, posAmount);

    pb.macro (1, "VOKAL", modDst::f1Cutoff, 0.7f);
    pb.macro (2, "MUN", modDst::aPosition, 0.7f);
    pb.macro (3, "RUM", modDst::reverb, 0.4f);
    pb.macro (4, "KÖR", modDst::chorus, 0.5f);

    const float rv = pb.U (0.2f, 0.4f);
    const float dl = pb.U (0.1f, 0.3f);
    const float ch = pb.U (0.2f, 0.5f);
    // Delay time is fixed to dottedEighth, so no pick is taken for it.
    pb.fx (ch, dl, rv, DelayTime::dottedEighth, 0.4f, 0.7f);
}
} // namespace vn::presetgen
