// The library test host itself: what the panels call on the main component is
// recorded, and the questions a test cannot answer on screen go to its seams.

#include "LibraryTestHost.h"

#include "image/SxContentPack.h"
#include "widgets/ToolkitHost.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

TEST_F (LibraryHostFixture, ModalStateGoesThroughTheRealMainComponent)
{
    auto& main = host.main();
    ASSERT_TRUE (host.openPicture());
    EXPECT_TRUE (main.areMainControlsEnabled());
    // Opening records its own modal calls.
    main.entered.clear();
    main.exited.clear();
    EXPECT_EQ (corvane::getToolkitHost(), &main);
    EXPECT_EQ (corvane::getMainComponent(), &main);

    juce::Component first, second;
    main.addAndMakeVisible (first);
    main.addAndMakeVisible (second);

    corvane::enterModal (&first, 1);
    corvane::enterModal (&second, 0);
    EXPECT_FALSE (main.areMainControlsEnabled());

    // Closing the top one leaves the first modal; closing that one frees the controls.
    EXPECT_EQ (corvane::exitModal (&second), &first);
    EXPECT_FALSE (main.areMainControlsEnabled());
    EXPECT_EQ (corvane::exitModal (&first), nullptr);
    EXPECT_TRUE (main.areMainControlsEnabled());

    ASSERT_EQ (main.entered.size(), 2u);
    EXPECT_EQ (main.entered[0].component, &first);
    EXPECT_EQ (main.entered[0].beep, 1);
    EXPECT_EQ (main.entered[1].beep, 0);
    ASSERT_EQ (main.exited.size(), 2u);
    EXPECT_EQ (main.exited[0].component, &second);
    EXPECT_EQ (main.exited[0].stillModal, &first);
    EXPECT_EQ (main.exited[1].stillModal, nullptr);
}

TEST_F (LibraryHostFixture, FilesDroppedOnTheWindowReachTheMainComponentWhenWanted)
{
    auto& main = host.main();
    // Over a picture: without one the view's drop box takes the drop.
    ASSERT_TRUE (host.openPicture());
    const auto at = main.getLocalArea (&host.document(), host.document().getLocalBounds()).getCentre();

    for (const bool interested : { false, true })
    {
        SCOPED_TRACE (interested ? "interested" : "not interested");
        main.interestedInDrags = interested;
        main.dragQuestions.clear();
        main.drops.clear();

        const bool taken = host.dropFiles ({ "/tmp/a.png", "/tmp/b.txt" }, at);
        EXPECT_EQ (taken, interested);
        EXPECT_TRUE (main.dragQuestions.contains ("/tmp/a.png|/tmp/b.txt"));
        ASSERT_EQ (main.drops.size(), interested ? 1u : 0u);

        if (interested)
        {
            EXPECT_EQ (main.drops[0].files, juce::StringArray ("/tmp/a.png", "/tmp/b.txt"));
            EXPECT_EQ (main.drops[0].at, at);
        }
    }
}

TEST_F (LibraryHostFixture, SeamsAnswerInsteadOfTheUser)
{
    auto& main = host.main();

    // OK/Cancel questions.
    juce::StringArray asked;
    host.answerConfirmations ([&asked] (const juce::String& title, const juce::String&)
                              {
                                  asked.add (title);
                                  return asked.size() == 1; });
    EXPECT_TRUE (corvane::confirm ("first", "?"));
    EXPECT_FALSE (corvane::confirm ("second", "?"));
    EXPECT_EQ (asked, juce::StringArray ("first", "second"));

    // The file chooser: cancelled, then a picture that cannot be read.
    corvane::test::TempFolder folder;
    const auto broken = folder.file ("broken.png");
    broken.replaceWithText ("not a picture");
    main.chooseAndOpenPicture();
    main.chooseFile = [broken] (const juce::File&)
    { return broken; };
    main.chooseAndOpenPicture();
    EXPECT_EQ (main.chooserRequests.size(), 2u);
    EXPECT_EQ (main.failures.size(), 1);
    EXPECT_EQ (main.getWorkingPicture(), nullptr);

    // The network host: a loopback server is accepted, plain http elsewhere is not.
    EXPECT_TRUE (host.setNetworkHost ("http://127.0.0.1:8123"));
    EXPECT_FALSE (host.setNetworkHost ("http://example.com"));
    EXPECT_EQ (corvane::maker::getSiteRoot(), "http://127.0.0.1:8123");

    // The recorded outward calls.
    main.getCommandManager().invokeDirectly (GenericAppComponent::productInfoCommand, false);
    EXPECT_EQ (main.productInfoShown, 1);
    main.openProductsPage();
    ASSERT_EQ (main.openedUrls.size(), 1);
    EXPECT_TRUE (main.openedUrls[0].startsWith ("http://127.0.0.1:8123/")) << main.openedUrls[0];

    host.setDocumentZoom (2.5f);
    EXPECT_EQ (host.document().getZoom(), 2.5f);
}

TEST (LibraryHostPack, ReadersSeeTheBuiltPackWhileTheHostLives)
{
    // JUCE's PNG writer reads every picture as 4 bytes a pixel, so the dot is ARGB.
    juce::Image dot (juce::Image::ARGB, 3, 2, true);
    dot.setPixelAt (1, 1, juce::Colour::fromRGBA (200, 200, 200, 255));
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (dot, png));

    corvane::ContentPackBuilder builder (1);
    builder.addItem ("Host_Test_Content", "dot", png.getMemoryBlock());
    {
        LibraryHost host;
        ASSERT_TRUE (host.isReady());
        ASSERT_TRUE (host.usePack (builder));

        EXPECT_EQ (SxContentPack::getItemCount ("Host_Test_Content"), 1);
        std::unique_ptr<SxImageAlphaByte> mask (SxContentPack::loadGrayImage ("Host_Test_Content", "dot"));
        ASSERT_NE (mask, nullptr);
        EXPECT_EQ (mask->getWidth(), 3);
        EXPECT_EQ (mask->getHeight(), 2);
    }
    EXPECT_EQ (SxContentPack::getItemCount ("Host_Test_Content"), 0);
}
