#pragma once

#include <juce_core/juce_core.h>

// The files that include this reach into the framework beyond its documented
// interface; each names, next to its check of this version, what it relies on. A
// new framework version builds only once that has been checked again there (and
// their tests, which exercise each reliance, pass).
#define CORVANE_FRAMEWORK_IS_7_0_5 (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5)
