/*
 * Ties the framework's start-up to this product's application object and main component.
 */
#include "CorvaneBWApp.h"

#include "app/CorvaneBWAppComponent.h"

GenericAppComponent* CorvaneBWApp::createMainComponent()
{
    // The main window takes ownership.
    return new CorvaneBWAppComponent();
}

juce::JUCEApplicationBase* createApplicationInstance()
{
    return new CorvaneBWApp();
}
