#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor's parameter state runs a timer, which needs the framework's message manager.
namespace
{
struct JuceEnvironment : ::testing::Environment
{
    void SetUp() override { juce::MessageManager::getInstance(); }
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); juce::MessageManager::deleteInstance(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
