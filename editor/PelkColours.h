/*
 * Fixed, fully opaque ARGB colours shared by the editor's look-and-feel and its pages.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's one palette. Every drawing rule names its colours from here.
namespace PelkColours
{
inline const juce::Colour ground   { 0xff0e1014 };
inline const juce::Colour panel    { 0xff161a20 };
inline const juce::Colour raised   { 0xff1e232b };
inline const juce::Colour line     { 0xff272d37 };
inline const juce::Colour line2    { 0xff323a46 };
inline const juce::Colour text     { 0xffdfe2e6 };
inline const juce::Colour muted    { 0xff8a92a0 };
// sodium, cold, concrete and steel are the accents that pages hand to knobs and dice; sodiumDk
// alternates with sodium on the logo blades.
inline const juce::Colour sodium   { 0xffffb03a };
inline const juce::Colour sodiumDk { 0xffc7811f };
inline const juce::Colour cold     { 0xff47d6c4 };
inline const juce::Colour coldDk   { 0xff2a9e90 };
inline const juce::Colour concrete { 0xffff6a3d };
inline const juce::Colour steel    { 0xff9aa4b4 };
} // namespace PelkColours
