#pragma once

#include <juce_core/juce_core.h>

// Small helpers used all over the program.
int maxInt (int a, int b);
int minInt (int a, int b);
float minFloat (float a, float b);
float maxFloat (float a, float b);
double minDouble (double a, double b);
double maxDouble (double a, double b);
float absFloat (float x);

// The processors the process may run on, asked once (corvane::getCpuCount).
int getCpuCount();
int getMemorySizeMB();
bool isTouchDevice();

// Removes every "class " prefix (any case) from a stored type name.
juce::String stripClassPrefix (const juce::String& typeName);

// "." + the main component's project file extension.
juce::String getProjectFileSuffix();

// Time stamps for measuring renders; the lines go to JUCE's logger.
void markTime1();
void markTime2();
void logElapsedTime (const juce::String& text);
void logElapsedTime2 (const juce::String& text);
void startFileLogger (const juce::String& path);
void logWithTime (const juce::String& text);
void stopFileLogger (const juce::String& text);
