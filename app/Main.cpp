#include "app/CorvaneBWApp.h"

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
