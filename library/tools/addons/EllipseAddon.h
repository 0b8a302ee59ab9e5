#pragma once

#include "effects/AddonCallback.h"
#include "effects/SpotlightEllipse.h"
#include "effects/SxEllipseTool.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxSmartPtr.h"

#include <atomic>
#include <vector>

// Detail ellipses: soft ellipses the user places with the spotlight ellipse tool where
// fine detail or focus is wanted, turned into a detail mask for the host effect (0
// inside any ellipse, 255 outside all of them; the reverse when inverted). The
// ellipses are saved in a 1000 x 1000 frame and follow the picture through geometry
// mapping.
//
// Threads: everything runs on the message thread except render, which runs on the
// host's rendering thread. The ellipse list is guarded by the host layer's field
// lock: the tool edits it under that lock, and a render copies it under it.
class EllipseAddon : public SxEllipseToolCallback,
                     public AddonCallback
{
public:
    explicit EllipseAddon (Layer* host);
    ~EllipseAddon() override;

    // The saved frame's side.
    static constexpr float frameSize = 1000.0f;
    // At most this many ellipses are read from a file.
    static constexpr int maxLoadedEllipses = 64;
    // The mask draws every ellipse this much larger than it is stored.
    static constexpr double maskRadiusScale = 1.2;

    // SxEllipseToolCallback
    void ellipsesChanged() override;
    std::vector<SpotlightEllipse>& getEllipses() override { return ellipses; }
    std::mutex& getEllipsesLock() const override;

    virtual bool providesDetailMask() const { return true; }
    virtual void deselectAllEllipses();
    virtual bool wantsPanel() const { return true; }
    // Writes every pixel of the mask (nothing for an empty list).
    virtual void drawDetailMask (SxImageAlphaByte* mask);

    // Centred on the working picture with a fifth of its sides as radii, softness
    // 0.4, selected; slightly turned unless the program runs as the touch host.
    SpotlightEllipse makeDefaultEllipse() const;
    bool toggleInverted();
    void setInverted (bool shouldBeInverted) noexcept { inverted = shouldBeInverted; }
    bool isInverted() const noexcept { return inverted; }

    // AddonCallback
    void controlChanged (juce::Component* source) override;
    void createUI (Layer* host) override;
    void loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options) override;
    void saveSettings (SxPropertySet& set, const LayerSettingsOptions& options) override;
    void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults) override;
    void releaseUI() override;
    void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void render (const LayerRenderRequest& request) override;

    // A copy taken under the lock.
    std::vector<SpotlightEllipse> getEllipsesCopy() const;
    // Replaces the list (a host or a test loading its own).
    void setEllipses (std::vector<SpotlightEllipse> newEllipses);

    // The mask of the last render; the rendering thread's until its render is over.
    const SxImageAlphaByte* getDetailMask() const noexcept { return detailMask.get(); }

    // Read by the render.
    std::atomic<bool> renderEnabled { true };
    SxEllipseTool* ellipseTool = nullptr;
    juce::ImageButton* addEllipseButton = nullptr;
    juce::ImageButton* removeEllipseButton = nullptr;

private:
    // The union of the copies, each 1.2 times larger, into every pixel of the mask.
    void drawEllipses (SxImageAlphaByte& mask, std::vector<SpotlightEllipse> list) const;
    // The add and remove buttons follow the list's length.
    void refreshButtons (size_t count);
    int ellipseLimit() const noexcept { return ellipseTool != nullptr ? ellipseTool->getMaxEllipses() : 4; }

    std::vector<SpotlightEllipse> ellipses;
    std::atomic<bool> inverted { false };
    corvane::Retained<SxImageAlphaByte> detailMask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EllipseAddon)
};
