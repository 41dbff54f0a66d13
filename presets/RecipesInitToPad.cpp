/*
 * Writes the INIT, BAS, SUB, SYRA, LEAD, STAB and PAD programs onto a PB builder. Each recipe
 * mixes fixed values with draws taken one per local in written order, so moving or adding a draw
 * changes every later value of that program but not other programs, which are reseeded. Macros and
 * slots share one running slot count, so their call order fixes the slot numbers, and a branch can
 * change how many draws follow, as in SYRA.
 */
#include "Recipes.h"

// INIT, BAS, SUB, SYRA, LEAD, STAB and PAD. Compiled with -ffp-contract=off like every preset
// source: the draws are single precision and each product and sum rounds on its own.

namespace vn::presetgen
{
// Takes no draws, so its values are the same whatever the generator state; build runs it after the
// unseeded reset.
void recipeInit (PB& pb)
{
    pb.chamberA (Wavetable::sawBlade, 0, 0.8f, 1, 0.25f, 0.6f, osc::warpOff, 0);
    pb.filt (0, FilterType::lowPass24, 0.75f, 0.1f, 0, 0.5f);
    // The first matrix write after a reset, so this routing fills slot 0.
    pb.macro (1, "FILTER", modDst::f1Cutoff, 0.6f);
}

// BAS and SUB open with the same five steps.
static void bassOpening (PB& pb)
{
    // Legato fills two of the four entries, so it comes up about half the time and poly and mono
    // about a quarter each; this is the opening's first draw.
    const auto rostlage = pb.P ({ VoiceMode::poly, VoiceMode::mono, VoiceMode::legato, VoiceMode::legato });
    pb.set ("rostlage", rostlage);
    const float glid = pb.U (0.0f, 0.12f);
    pb.set ("glid", glid);
    // A fixed value takes no draw, so it does not move the sequence.
    pb.set ("poly", 8);

    // Release, sustain and decay are drawn in that order, the reverse of how env takes them, and
    // the seeded output depends on that order.
    const float r = pb.U (0.05f, 0.18f);
    const float s = pb.U (0.6f, 1.0f);
    const float d = pb.U (0.3f, 1.2f);
    pb.env ("amp", 0.002f, d, s, r);

    // The int converts to float through the plain set, because the enum template accepts only
    // enumerators.
    pb.set ("master", -3);
}

void recipeBas (PB& pb)
{
    bassOpening (pb);

    {
        const auto tab = pb.P ({ Wavetable::sawBlade, Wavetable::sawBlade, Wavetable::pulse, Wavetable::acid,
                                 Wavetable::sharp, Wavetable::octave, Wavetable::steel, Wavetable::vindra });
        // Drawn even when the warp below comes out off, so the draws after it keep their place.
        const float vridm = pb.U (0.1f, 0.5f);
        const auto vrid = pb.C (0.25f) ? osc::warpBend : osc::warpOff;
        const float det = pb.U (0.05f, 0.18f);
        // About three in ten programs get two unison voices and the rest get one.
        const float uni = pb.C (0.3f) ? 2.0f : 1.0f;
        const float pos = pb.U (0.0f, 0.6f);
        pb.chamberA (tab, pos, 0.8f, uni, det, 0.3f, vrid, vridm);
    }
    {
        const float niva = pb.U (0.3f, 0.6f);
        // Only the level is drawn; chamber B is otherwise fixed on the octave table with okt -1.
        pb.chamberB (Wavetable::octave, 0, niva, -1, 0, 0, 1, 0.25f, 0.6f);
    }
    {
        const float env = pb.U (0.25f, 0.6f);
        const float res = pb.U (0.1f, 0.45f);
        const float frek = pb.U (0.32f, 0.52f);
        // lowPass24 fills two of the four entries, so it comes up about half the time.
        const auto typ = pb.P ({ FilterType::lowPass24, FilterType::lowPass24, FilterType::ladder,
                                 FilterType::lowPass12 });
        pb.filt (0, typ, frek, res, env, 0.4f);
    }
    {
        const float s = pb.U (0.0f, 0.15f);
        const float d = pb.U (0.08f, 0.35f);
        pb.env ("e2", 0.001f, d, s, 0.1f);
    }

    const auto drivTyp = pb.P ({ DriveShape::tube, DriveShape::tube, DriveShape::fold, DriveShape::crush });
    pb.set ("driv_typ", drivTyp);
    const float driv = pb.U (0.15f, 0.5f);
    pb.set ("driv", driv);

    // The eight macros take the next eight matrix slots, so the velocity routing below sits after
    // them and is the first to be dropped if slots run out.
    pb.macro (1, "FILTER", modDst::f1Cutoff, 0.55f);
    pb.macro (2, "TON", modDst::aPosition, 0.6f);
    pb.macro (3, "DRIV", modDst::drive, 0.5f);
    pb.macro (4, "RESONANS", modDst::f1Res, 0.5f);
    pb.macro (5, "SUB", modDst::bLevel, 0.5f);
    pb.macro (6, "VRID", modDst::aWarp, 0.7f);
    // A negative amount: this macro routes against volume.
    pb.macro (7, "PUMP", modDst::volume, -0.5f);
    pb.macro (8, "RUM", modDst::reverb, 0.3f);

    pb.slot (modSrc::velocity, modDst::f1Cutoff, 0.2f);
    pb.lfo (0, LfoShape::sawDown, 2, LfoSync::quarter, false);
}

void recipeSub (PB& pb)
{
    bassOpening (pb);

    {
        // After the shared opening, position is drawn before the table, unlike BAS.
        const float pos = pb.U (0.0f, 0.25f);
        const auto tab = pb.P ({ Wavetable::octave, Wavetable::sineWarp, Wavetable::halfSine });
        pb.chamberA (tab, pos, 0.85f, 1, 0.25f, 0.6f, osc::warpOff, 0);
    }
    {
        const float env = pb.U (0.0f, 0.2f);
        const float frek = pb.U (0.45f, 0.6f);
        pb.filt (0, FilterType::lowPass12, frek, 0.05f, env, 0.3f);
    }
    // The second envelope is fixed here and takes no draw.
    pb.env ("e2", 0.001f, 0.12f, 0, 0.1f);

    pb.set ("driv_typ", DriveShape::tube);
    const float driv = pb.U (0.05f, 0.3f);
    pb.set ("driv", driv);

    // Only four macros: labels 5 to 8 stay empty from the reset, and only slots 0 to 3 are used.
    pb.macro (1, "VÄRME", modDst::drive, 0.5f);
    pb.macro (2, "ÖVERTON", modDst::aPosition, 0.5f);
    pb.macro (3, "KLICK", modDst::f1Cutoff, 0.4f);
    pb.macro (4, "BÖJ", modDst::aWarp, 0.6f);

    // Overrides the chamber writer's 0: every SUB program plays with warp mode 1.
    pb.set ("a_vrid", osc::warpBend);
}

void recipeSyra (PB& pb)
{
    // The voice mode is fixed to legato, so glide is this recipe's first draw.
    pb.set ("rostlage", VoiceMode::legato);
    const float glid = pb.U (0.08f, 0.2f);
    pb.set ("glid", glid);
    pb.set ("master", -4);

    {
        // One draw decides whether the position is fixed; only the other branch draws again.
        const float w = pb.u();
        // For example, w 0.3 gives position 1.0 and one draw, while w 0.7 draws again for a
        // position in the 0 to 0.4 span.
        const float pos = 0.4f > w ? 1.0f : pb.U (0.0f, 0.4f);
        const auto tab = pb.C (0.5f) ? Wavetable::acid : Wavetable::sawBlade;
        pb.chamberA (tab, pos, 0.8f, 1, 0.25f, 0.6f, osc::warpOff, 0);
    }
    {
        const float env = pb.U (0.45f, 0.75f);
        // Resonance sits in 0.72 to 0.9, higher than in any other recipe here.
        const float res = pb.U (0.72f, 0.9f);
        const float frek = pb.U (0.28f, 0.42f);
        pb.filt (0, FilterType::ladder, frek, res, env, 0.5f);
    }
    pb.env ("amp", 0.002f, 0.3f, 0.85f, 0.06f);
    {
        const float d = pb.U (0.15f, 0.35f);
        pb.env ("e2", 0.001f, d, 0, 0.1f);
    }

    const auto drivTyp = pb.P ({ DriveShape::tube, DriveShape::tube, DriveShape::fold });
    pb.set ("driv_typ", drivTyp);
    const float driv = pb.U (0.25f, 0.55f);
    pb.set ("driv", driv);

    const float velocityAmount = pb.U (0.15f, 0.3f);
    // Velocity takes slot 0, ahead of every macro.
    pb.slot (modSrc::velocity, modDst::f1Cutoff, velocityAmount);

    // About half the programs add random steps and a step routing; that branch's extra draws and
    // extra slot shift the delay-mix draw and every later macro's slot number.
    if (pb.C (0.5f))
    {
        pb.randomSteps (16, 0.4f, StepRate::sixteenth);
        const float stepAmount = pb.U (0.15f, 0.35f);
        pb.slot (modSrc::steps, modDst::f1Cutoff, stepAmount);
    }

    pb.macro (1, "CUTOFF", modDst::f1Cutoff, 0.6f);
    pb.macro (2, "RESONANS", modDst::f1Res, 0.3f);
    pb.macro (3, "DRIV", modDst::drive, 0.5f);
    pb.macro (4, "FYRKANT", modDst::aPosition, 0.9f);
    pb.macro (5, "DELAY", modDst::delay, 0.5f);
    pb.macro (6, "STEGVERK", modDst::f1Cutoff, 0);
    pb.slot (modSrc::steps, modDst::f1Cutoff, 0);
    pb.macro (7, "RUM", modDst::reverb, 0.35f);
    pb.macro (8, "SKRIK", modDst::f1Res, 0.15f);

    const float dlMix = pb.U (0.0f, 0.15f);
    // Chorus mix stays 0, and only the delay mix is drawn.
    pb.fx (0, dlMix, 0.05f, DelayTime::dottedEighth, 0.45f, 0.6f);
}

void recipeLead (PB& pb)
{
    // Legato fills two of the three entries, poly one.
    const auto rostlage = pb.P ({ VoiceMode::poly, VoiceMode::legato, VoiceMode::legato });
    pb.set ("rostlage", rostlage);
    const float glid = pb.U (0.0f, 0.15f);
    pb.set ("glid", glid);
    pb.set ("master", -6);

    // The ints convert to float in the list, since the enum P template does not take them; this is
    // drawn before chamber A's own draws.
    const float uni = pb.P ({ 3, 5, 7 });
    {
        const float vridm = pb.U (0.1f, 0.5f);
        // warpOff fills two of the four entries, so sync and bend each come up about a quarter of
        // the time.
        const auto vrid = pb.P ({ osc::warpOff, osc::warpOff, osc::warpSync, osc::warpBend });
        const float det = pb.U (0.15f, 0.4f);
        const float pos = pb.U (0.1f, 0.7f);
        const auto tab = pb.P ({ Wavetable::vindra, Wavetable::sawBlade, Wavetable::spectrum, Wavetable::hardSync,
                                 Wavetable::sharp, Wavetable::clatter });
        pb.chamberA (tab, pos, 0.75f, uni, det, 0.8f, vrid, vridm);
    }
    {
        // Chamber B draws fine tune first, in -8 to 8, then semitone, octave, level, position and
        // table.
        const float fin = pb.U (-8.0f, 8.0f);
        const float semi = pb.P ({ 0, 0, 7, 12 });
        const float okt = pb.P ({ 0, 1, -1 });
        const float niva = pb.U (0.3f, 0.6f);
        const float pos = pb.U (0.0f, 0.6f);
        const auto tab = pb.P ({ Wavetable::sawBlade, Wavetable::pulse, Wavetable::sharp, Wavetable::waveFold });
        pb.chamberB (tab, pos, niva, okt, semi, fin, 3, 0.2f, 0.7f);
    }
    {
        const float env = pb.U (0.1f, 0.4f);
        const float res = pb.U (0.15f, 0.4f);
        const float frek = pb.U (0.55f, 0.75f);
        pb.filt (0, FilterType::lowPass24, frek, res, env, 0.5f);
    }
    {
        const float r = pb.U (0.2f, 0.5f);
        pb.env ("amp", 0.005f, 0.8f, 0.85f, r);
    }
    {
        const float d = pb.U (0.3f, 0.8f);
        pb.env ("e2", 0.002f, d, 0.3f, 0.4f);
    }

    // While slots remain, LFO 1 takes slot 0, the two mod wheel routings slots 1 and 2, macros 1
    // to 5 slots 3 to 7, and macros 6 to 8 the slots after.
    const float lfo1Rate = pb.U (0.2f, 1.5f);
    pb.lfo (0, LfoShape::sine, lfo1Rate, LfoSync::free, false);
    const float lfo1Amount = pb.U (0.05f, 0.2f);
    pb.slot (modSrc::lfo1, modDst::aPosition, lfo1Amount);
    pb.slot (modSrc::modWheel, modDst::aPitch, 0);
    pb.lfo (1, LfoShape::triangle, 5.5f, LfoSync::free, true);
    pb.slot (modSrc::modWheel, modDst::pitch, 0.02f);

    pb.macro (1, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (2, "RÖRELSE", modDst::aPosition, 0.5f);
    pb.macro (3, "BREDD", modDst::unisonWidth, 0.4f);
    pb.macro (4, "SYNK", modDst::aWarp, 0.6f);
    pb.macro (5, "FM", modDst::hubAmount, 0.8f);

    // The hub draws fall between macros 5 and 6; macros take no draws, so this placement sets only
    // the order of pairs in the list.
    const float navA = pb.U (0.0f, 0.25f);
    pb.set ("nav_a", navA);
    const float navKvot = pb.P ({ 1, 2, 3 });
    pb.set ("nav_kvot", navKvot);

    pb.macro (6, "DRIV", modDst::drive, 0.5f);
    pb.macro (7, "DELAY", modDst::delay, 0.4f);
    pb.macro (8, "RUM", modDst::reverb, 0.4f);

    // Delay time is drawn first and chorus mix last, the reverse of fx's argument order.
    const auto tid = pb.P ({ DelayTime::dottedEighth, DelayTime::quarter, DelayTime::quarterTriplet });
    const float rv = pb.U (0.1f, 0.25f);
    const float dl = pb.U (0.1f, 0.3f);
    const float ch = pb.U (0.0f, 0.3f);
    pb.fx (ch, dl, rv, tid, 0.4f, 0.6f);
}

void recipeStab (PB& pb)
{
    // The voice mode is fixed, so unison is the first draw.
    pb.set ("rostlage", VoiceMode::poly);
    pb.set ("master", -6);

    const float uni = pb.P ({ 1, 3 });
    {
        const float pos = pb.U (0.0f, 0.6f);
        const auto tab = pb.P ({ Wavetable::sharp, Wavetable::organ, Wavetable::pulse, Wavetable::sawBlade,
                                 Wavetable::steel, Wavetable::formant });
        pb.chamberA (tab, pos, 0.75f, uni, 0.15f, 0.5f, osc::warpOff, 0);
    }
    {
        // Four equally weighted semitone offsets.
        const float semi = pb.P ({ 0, 7, 12, 3 });
        const float niva = pb.U (0.2f, 0.5f);
        const float pos = pb.U (0.0f, 0.5f);
        const auto tab = pb.P ({ Wavetable::organ, Wavetable::sawBlade, Wavetable::glass });
        pb.chamberB (tab, pos, niva, 0, semi, 0, 1, 0.25f, 0.6f);
    }
    {
        const float env = pb.U (0.3f, 0.6f);
        const float res = pb.U (0.2f, 0.6f);
        const float frek = pb.U (0.35f, 0.55f);
        const auto typ = pb.P ({ FilterType::lowPass24, FilterType::lowPass12, FilterType::bandPass,
                                 FilterType::ladder });
        pb.filt (0, typ, frek, res, env, 0.5f);
    }
    {
        const float r = pb.U (0.1f, 0.3f);
        const float d = pb.U (0.15f, 0.45f);
        // Amplitude sustain is fixed at 0; release is drawn before decay.
        pb.env ("amp", 0.001f, d, 0, r);
    }
    {
        const float d = pb.U (0.1f, 0.3f);
        pb.env ("e2", 0.001f, d, 0, 0.2f);
    }

    pb.macro (1, "FILTER", modDst::f1Cutoff, 0.5f);
    pb.macro (2, "TON", modDst::aPosition, 0.6f);
    pb.macro (3, "EKO", modDst::delay, 0.5f);
    pb.macro (4, "RUM", modDst::reverb, 0.5f);
    pb.macro (5, "RESONANS", modDst::f1Res, 0.4f);
    pb.macro (6, "DRIV", modDst::drive, 0.5f);
    pb.macro (7, "KÖR", modDst::chorus, 0.5f);
    pb.macro (8, "LÄNGD", modDst::volume, 0);

    {
        // Feedback is drawn first here, then time, reverb, delay and chorus.
        const float aterk = pb.U (0.4f, 0.65f);
        const auto tid = pb.P ({ DelayTime::dottedEighth, DelayTime::dottedEighth, DelayTime::dottedQuarter,
                                 DelayTime::eighth });
        const float rv = pb.U (0.2f, 0.4f);
        const float dl = pb.U (0.2f, 0.4f);
        const float ch = pb.U (0.1f, 0.4f);
        pb.fx (ch, dl, rv, tid, aterk, 0.7f);
    }
    // The delay tone is the last draw, and its pair comes after the fx pairs.
    const float dlTon = pb.U (0.3f, 0.55f);
    pb.set ("dl_ton", dlTon);
}

void recipePad (PB& pb)
{
    // Writes no rostlage pair, as INIT does not either.
    pb.set ("master", -8);
    pb.set ("poly", 12);

    // Detune is drawn before the unison count here, the reverse of LEAD's order.
    const float det = pb.U (0.2f, 0.4f);
    const float uni = pb.P ({ 5, 7 });
    {
        const float pos = pb.U (0.1f, 0.6f);
        const auto tab = pb.P ({ Wavetable::cloud, Wavetable::formant, Wavetable::glass, Wavetable::vindra,
                                 Wavetable::spectrum, Wavetable::voice });
        pb.chamberA (tab, pos, 0.7f, uni, det, 0.95f, osc::warpOff, 0);
    }
    {
        const float fin = pb.U (-6.0f, 6.0f);
        // 0 fills two of the three entries.
        const float semi = pb.P ({ 0, 7, 0 });
        const float okt = pb.P ({ 0, 1, -1 });
        const float niva = pb.U (0.3f, 0.6f);
        const float pos = pb.U (0.0f, 0.7f);
        const auto tab = pb.P ({ Wavetable::cloud, Wavetable::organ, Wavetable::vindra, Wavetable::noiseComb });
        pb.chamberB (tab, pos, niva, okt, semi, fin, 5, 0.3f, 0.9f);
    }
    {
        const float env = pb.U (0.05f, 0.25f);
        const float res = pb.U (0.05f, 0.25f);
        const float frek = pb.U (0.5f, 0.68f);
        pb.filt (0, FilterType::lowPass24, frek, res, env, 0.5f);
    }
    {
        // Release, 1.5 to 4, is drawn before attack, 0.4 to 2.
        const float r = pb.U (1.5f, 4.0f);
        const float a = pb.U (0.4f, 2.0f);
        pb.env ("amp", a, 1.5f, 0.85f, r);
    }
    {
        const float a = pb.U (0.8f, 2.5f);
        pb.env ("e2", a, 2, 0.5f, 2);
    }

    const float lfo1Rate = pb.U (0.05f, 0.25f);
    pb.lfo (0, LfoShape::sine, lfo1Rate, LfoSync::free, false);
    const float lfo2Rate = pb.U (0.1f, 0.4f);
    pb.lfo (1, LfoShape::smoothRandom, lfo2Rate, LfoSync::free, false);

    const float lfo1Amount = pb.U (0.15f, 0.35f);
    // The three LFO routings fill slots 0 to 2, so the eight macros follow in slots 3 to 10 while
    // slots remain.
    pb.slot (modSrc::lfo1, modDst::aPosition, lfo1Amount);
    const float lfo2Amount = pb.U (0.1f, 0.3f);
    pb.slot (modSrc::lfo2, modDst::bPosition, lfo2Amount);
    pb.slot (modSrc::lfo2, modDst::f1Cutoff, 0.08f);

    pb.macro (1, "LJUS", modDst::f1Cutoff, 0.5f);
    pb.macro (2, "RÖRELSE", modDst::aPosition, 0.5f);
    pb.macro (3, "BREDD", modDst::unisonWidth, 0.4f);
    pb.macro (4, "RUM", modDst::reverb, 0.4f);
    pb.macro (5, "SKIMMER", modDst::bLevel, 0.4f);
    pb.macro (6, "BRUS", modDst::noise, 0.3f);
    pb.macro (7, "KÖR", modDst::chorus, 0.5f);
    pb.macro (8, "MÖRKER", modDst::f1Res, 0.3f);

    // Reverb size is drawn first and goes in fx's last argument.
    const float st = pb.U (0.7f, 0.95f);
    const float rv = pb.U (0.35f, 0.6f);
    const float dl = pb.U (0.0f, 0.2f);
    const float ch = pb.U (0.3f, 0.6f);
    pb.fx (ch, dl, rv, DelayTime::dottedQuarter, 0.5f, st);
}
} // namespace vn::presetgen
