/*
 * Provides small comparison, text and timing helpers. The timing part shares three wall-clock
 * marks and one file logger across the process: a mark is set first, and a later log line gives
 * the seconds passed since it. Lines from logWithTime are dropped until startFileLogger has run,
 * and again after stopFileLogger.
 */
#include "Utilities.h"

#include "GenericAppComponent.h"
#include "platform/CpuCount.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace
{
std::atomic<juce::int64> timeMark1 { 0 }, timeMark2 { 0 }, timeMark3 { 0 };
std::unique_ptr<juce::FileLogger> fileLogger;

juce::int64 now() { return juce::Time::currentTimeMillis(); }

juce::String secondsSince (juce::int64 mark)
{
    return juce::String ((double) (now() - mark) / 1000.0);
}
} // namespace

int maxInt (int a, int b) { return b < a ? a : b; }
int minInt (int a, int b) { return b < a ? b : a; }
float minFloat (float a, float b) { return a < b ? a : b; }
float maxFloat (float a, float b) { return a > b ? a : b; }
double minDouble (double a, double b) { return a < b ? a : b; }
double maxDouble (double a, double b) { return a > b ? a : b; }
// Taking the sign of 1.0f also turns -0.0f into 0.0f.
float absFloat (float x) { return std::copysign (x, 1.0f); }

int getCpuCount()
{
    return corvane::getCpuCount();
}

int getMemorySizeMB() { return juce::SystemStats::getMemorySizeInMegabytes(); }
bool isTouchDevice() { return false; }

// Prefixes inside the name go too: "class Foo<class Bar>" first leaves "Foo<class Bar>", then
// collects "Foo<" and ends as "Foo<Bar>".
juce::String stripClassPrefix (const juce::String& typeName)
{
    juce::String result;
    auto rest = typeName;

    for (;;)
    {
        const int at = rest.indexOfIgnoreCase ("class ");

        if (at < 0)
            return result + rest;

        result += rest.substring (0, at);
        rest = rest.substring (at + 6);
    }
}

juce::String getProjectFileSuffix()
{
    if (auto* component = GenericAppComponent::getInstance())
        return "." + component->getProjectFileExtension();

    return ".zhp";
}

void markTime1() { timeMark1 = now(); }
void markTime2() { timeMark2 = now(); }

void logElapsedTime (const juce::String& text)
{
    juce::Logger::writeToLog (text + "Total : " + secondsSince (timeMark1));
}

void logElapsedTime2 (const juce::String& text)
{
    juce::Logger::writeToLog (text + "Total : " + secondsSince (timeMark2));
}

void startFileLogger (const juce::String& path)
{
    // The assignment below destroys the previous file logger, so JUCE must stop pointing at it
    // first.
    if (juce::Logger::getCurrentLogger() == fileLogger.get())
        juce::Logger::setCurrentLogger (nullptr);

    fileLogger = std::make_unique<juce::FileLogger> (juce::File (path), juce::String());
    timeMark3 = now();
}

void logWithTime (const juce::String& text)
{
    if (fileLogger == nullptr)
        return;

    // Made current for each line and left so, which sends later logElapsedTime lines to this file
    // as well.
    juce::Logger::setCurrentLogger (fileLogger.get());
    juce::Logger::writeToLog (text + ":" + secondsSince (timeMark3));
}

void stopFileLogger (const juce::String& text)
{
    logWithTime (text);
    // Detached before the reset, or JUCE would keep a pointer to a destroyed logger.
    juce::Logger::setCurrentLogger (nullptr);
    fileLogger.reset();
}
