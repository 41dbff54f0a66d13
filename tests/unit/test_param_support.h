#pragma once

// Parameters read and written in plain values, as a host's automation does.

#include "core/VindraProcessor.h"

#include <gtest/gtest.h>

namespace paramtest
{
/** Sets parameter `id` to a plain value through its normalised range. */
inline void setPlain (VindraProcessor& proc, const juce::String& id, float value)
{
    auto* param = proc.apvts.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Parameter `id`'s plain value as the host reads it (through its normalised value). */
inline float plainValue (VindraProcessor& proc, const juce::String& id)
{
    auto* param = proc.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}
} // namespace paramtest
