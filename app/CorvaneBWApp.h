/*
 * Declares the application object that gives the shared application base this product's name and
 * main component.
 */
#pragma once

#include "app/GenericApplication.h"

class CorvaneBWApp : public GenericApplication
{
public:
    CorvaneBWApp() = default;

    const juce::String getApplicationName() override { return "Corvane Black & White"; }
    GenericAppComponent* createMainComponent() override;
};

juce::JUCEApplicationBase* createApplicationInstance();
